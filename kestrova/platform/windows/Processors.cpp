#include "kestrova/platform/Processors.h"

#include "kestrova/platform/windows/SystemHandles.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace kestrova::platform {

// The mask covers the process's processor group, which is where its threads run.
int usableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return std::popcount(static_cast<unsigned long long>(process));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace kestrova::platform
