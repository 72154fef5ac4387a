#include "kestrova/platform/FreeMemory.h"

#include <malloc.h>

namespace kestrova::platform {

// glibc keeps what threads freed in their arenas; trimming hands the free pages of every arena
// back.
void returnFreeMemory() {
    ::malloc_trim(0);
}

} // namespace kestrova::platform
