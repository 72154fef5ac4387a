#include "ProgramStart.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

constexpr auto RunLimit = std::chrono::minutes(2);

// Reads the pipe to its end, or until the limit; false when the limit came first.
bool readUntilEnd(int fd, QByteArray& output) {
    const auto deadline = std::chrono::steady_clock::now() + RunLimit;
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        output.append(chunk, got);
    }
}

} // namespace

// Started with posix_spawn, not QProcess: QProcess starts its child with a clone that shares the
// parent's memory, and that child runs through ThreadSanitizer's hooks on the parent's own state,
// which loses the parent's later locks (every guarded access then reads as a race).
ProcessResult runHere(const QString& program, const QStringList& arguments,
                      const QString& workingFolder) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);

    ProcessResult result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.output = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        result.output = QString::fromLocal8Bit(std::strerror(spawned));
        return result;
    }
    QByteArray output;
    const bool ended = readUntilEnd(out[0], output);
    ::close(out[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.output = ended ? QString::fromUtf8(output) : u"no end within two minutes"_s;
    result.exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace kestrova::testing
