#include "ChildProcess.h"

#include <stdexcept>

// Windows forks no process and limits no file size or address space of a child: the tests that
// need such a child skip themselves there (KESTROVA_SKIP_ON_WINDOWS) before calling these; work
// that needs no limit runs in the test's own process.

namespace kestrova::testing {

ChildResult runForked(const std::function<ChildExit()>&) {
    throw std::runtime_error("Windows has no forked child processes");
}

ChildResult runInChild(qint64 fileSizeLimit, const std::function<QByteArray()>& work) {
    if (fileSizeLimit < NoFileSizeLimit)
        throw std::runtime_error("Windows has no forked child processes with a file size limit");
    try {
        return {0, work()};
    } catch (const std::exception& error) {
        return {1, error.what()};
    }
}

ChildResult runWithLittleMemory(qint64, const std::function<QByteArray()>&) {
    throw std::runtime_error("Windows has no forked child processes with a memory limit");
}

} // namespace kestrova::testing
