#pragma once

namespace kestrova::platform {

// Gives the memory freed by work that has ended back to the system, so that the next work's peak
// does not stack on pages that only the allocator still holds (a thread's arena, say).
void returnFreeMemory();

// Has each large block (a quarter mebibyte, say) taken from the system when asked for and given
// back when freed, rather than kept for the next: the buffers of one work then never stay resident
// under the next. Set once, before the work starts.
void giveLargeBlocksBack();

} // namespace kestrova::platform
