/*
 * Runs a callable in a forked child and brings its bytes and exit code back to the parent.
 * runForked does the forking, piping and waiting; runInChild and runWithLittleMemory wrap the
 * caller's work in a lambda that sets a resource limit first, so the limit binds the child and not
 * the calling process. What the work changes in memory is lost with the child: only the output and
 * the exit code return.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::testing {

namespace {

constexpr int ChildThrew = 125;

// A pipe may take fewer bytes than offered, so writing goes on from what is done. A call broken
// off by a signal is repeated.
void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}

QByteArray readAll(int fd) {
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

// Any exception ends here, with the code still at ChildThrew. _exit skips the exit handlers and
// stdio buffers copied from the parent, which would otherwise run or be flushed a second time.
[[noreturn]] void childMain(int fd, const std::function<ChildExit()>& child) {
    int code = ChildThrew;
    try {
        const ChildExit exit = child();
        writeAll(fd, exit.output);
        code = exit.code;
    } catch (...) {
    }
    ::close(fd);
    ::_exit(code);
}

} // namespace

ChildResult runForked(const std::function<ChildExit()>& child) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first, as the two closes may change errno.
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error(std::string("no fork: ") + std::strerror(error));
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], child);
    }
    ::close(fds[1]);
    ChildResult result;
    // Reading comes before waiting: a child with more output than the pipe holds blocks until
    // somebody reads, and both processes would hang. The end of the pipe shows only because the
    // parent has closed its own writing end.
    result.output = readAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

ChildResult runInChild(qint64 fileSizeLimit, const std::function<QByteArray()>& work) {
    return runForked([&]() -> ChildExit {
        // Without this the kernel ends the process at the first write past the limit.
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            return {0, work()};
        } catch (const std::exception& error) {
            return {1, error.what()};
        }
    });
}

ChildResult runWithLittleMemory(qint64 spareBytes, const std::function<QByteArray()>& work) {
    return runForked([&]() -> ChildExit {
        // The first field of statm: the pages of the address space now.
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        const bool read = statm != nullptr && std::fscanf(statm, "%lu", &pages) == 1;
        if (statm != nullptr)
            std::fclose(statm);
        if (!read)
            return {2, "no /proc/self/statm"};
        // RLIMIT_AS counts the whole address space, so the spare bytes go on top of what is mapped
        // already: 50000 pages of 4096 bytes make 204800000 bytes, plus spareBytes.
        const rlim_t now = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
        const struct rlimit limit = {now + rlim_t(spareBytes), now + rlim_t(spareBytes)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return {2, "setrlimit refused"};
        try {
            return {0, work()};
        } catch (const std::exception& error) {
            return {1, error.what()};
        }
    });
}

} // namespace kestrova::testing
