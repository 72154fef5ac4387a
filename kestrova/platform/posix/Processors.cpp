#include "kestrova/platform/Processors.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace kestrova::platform {

int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // More processors than a cpu_set_t holds: the machine's count is then the better guess.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace kestrova::platform
