#include "kestrova/platform/ThreadPriority.h"

#include "kestrova/platform/windows/SystemHandles.h"

namespace kestrova::platform {

// Below normal for the processor, then background mode, which also lowers the thread's disk and
// memory priority; the priority reads below normal even where background mode is not known.
void enterBackground() {
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    ::SetThreadPriority(::GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
}

bool inBackground() {
    const int priority = ::GetThreadPriority(::GetCurrentThread());
    return priority != THREAD_PRIORITY_ERROR_RETURN && priority < THREAD_PRIORITY_NORMAL;
}

} // namespace kestrova::platform
