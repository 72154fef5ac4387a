/*
 * Runs work in a forked child under a file size limit and brings its bytes back through a pipe.
 * The child writes its result and leaves with code 0 or 1, while the parent reads to the end of
 * the pipe and only then waits for the child. That order matters: a child whose output exceeds the
 * pipe's capacity blocks until somebody reads.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <exception>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::testing {

namespace {

void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

[[noreturn]] void childMain(int fd, qint64 fileSizeLimit, const std::function<QByteArray()>& work) {
    // Without this the kernel ends the process at the first write past the limit.
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int code = 0;
    QByteArray output;
    try {
        output = work();
    } catch (const std::exception& error) {
        output = error.what();
        code = 1;
    }
    writeAll(fd, output);
    ::close(fd);
    // No destructor of the parent's objects may run here.
    ::_exit(code);
}

} // namespace

ChildResult runInChild(qint64 fileSizeLimit, const std::function<QByteArray()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("no fork");
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], fileSizeLimit, work);
    }
    ::close(fds[1]);
    ChildResult result;
    char buffer[4096];
    // The read reports the end only once no process holds the write end, so the parent must have
    // closed its own copy before this loop.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves exitCode at -1, though bytes it had already sent stay in
    // output.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace kestrova::testing
