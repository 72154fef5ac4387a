#pragma once

namespace kestrova::platform {

// Lowers the calling thread's processor and disk priority below that of the practice's own
// programs, for work nobody waits for: a backup then takes what they leave. It cannot be undone
// on every system, so it is for threads that end with their work. Nothing happens where the
// system refuses.
void enterBackground();

// Whether the calling thread runs at that lowered priority, processor and disk both.
bool inBackground();

} // namespace kestrova::platform
