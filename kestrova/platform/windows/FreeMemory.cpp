#include "kestrova/platform/FreeMemory.h"

namespace kestrova::platform {

// The Windows heap gives large free blocks back to the system itself.
void returnFreeMemory() {}

void giveLargeBlocksBack() {}

} // namespace kestrova::platform
