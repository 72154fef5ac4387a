#include "kestrova/platform/FreeMemory.h"

#include <malloc.h>

namespace kestrova::platform {

// glibc keeps what threads freed in their arenas; trimming hands the free pages of every arena
// back.
void returnFreeMemory() {
    ::malloc_trim(0);
}

// glibc raises its threshold for mapping a block past each mapped block freed, up to 32 MiB, and
// keeps what falls below it in the arenas; a threshold that is set stays.
void giveLargeBlocksBack() {
    constexpr int LargeBlock = 128 * 1024; // glibc's own default
    ::mallopt(M_MMAP_THRESHOLD, LargeBlock);
}

} // namespace kestrova::platform
