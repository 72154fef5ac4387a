#pragma once

namespace kestrova::platform {

// The processors this process may run on: its affinity, which a container, a virtual machine or
// a user may have narrowed to fewer than the machine has. At least 1.
int usableProcessors();

} // namespace kestrova::platform
