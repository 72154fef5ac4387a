#pragma once

namespace kestrova::platform {

// Gives the memory freed by work that has ended back to the system, so that the next work's peak
// does not stack on pages that only the allocator still holds (a thread's arena, say).
void returnFreeMemory();

} // namespace kestrova::platform
