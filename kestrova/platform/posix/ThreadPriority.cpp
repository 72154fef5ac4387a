#include "kestrova/platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// nice's own default step; the practice's programs run at 0.
constexpr int BackgroundNice = 10;
// linux/ioprio.h, which not every C library exposes: the best-effort class and its lowest level.
constexpr int IoprioWhoProcess = 1;
constexpr int IoprioClassShift = 13;
constexpr int IoprioClassBestEffort = 2;
constexpr int IoprioLowestLevel = 7;
constexpr int BackgroundIoPriority = IoprioClassBestEffort << IoprioClassShift | IoprioLowestLevel;

// Linux gives each thread its own nice value and I/O priority, named by its thread id.
id_t thisThread() {
    return id_t(::syscall(SYS_gettid));
}

} // namespace

void enterBackground() {
    const id_t thread = thisThread();
    if (::getpriority(PRIO_PROCESS, thread) < BackgroundNice)
        ::setpriority(PRIO_PROCESS, thread, BackgroundNice);
    ::syscall(SYS_ioprio_set, IoprioWhoProcess, int(thread), BackgroundIoPriority);
}

bool inBackground() {
    const id_t thread = thisThread();
    return ::getpriority(PRIO_PROCESS, thread) >= BackgroundNice &&
           ::syscall(SYS_ioprio_get, IoprioWhoProcess, int(thread)) == BackgroundIoPriority;
}

} // namespace kestrova::platform
