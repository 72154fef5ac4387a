/*
 * Runs a test's work with the rights of a user who is not root. The constructor decides once, from
 * the effective uid, whether rights must be dropped, and own and run both follow that decision.
 * When they must, run forks a child that changes its user, checks the folder, does the work and
 * sends one text through a pipe; the exit code tells the parent whether that text is the result or
 * the reason for a refusal. Files the work needs to own have to be passed to own before run.
 */
#include "OrdinaryUser.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

constexpr uid_t NobodyId = 65534;

// Exit codes of the child, beside 0 for work done.
constexpr int CannotBecomeUser = 3;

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

// Returns when no process holds the write end any more, so the parent must close its own copy
// before calling this.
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

// In the child: gives up root for good and enters the folder, or says why not.
QByteArray becomeUser(uid_t uid, gid_t gid, const QByteArray& folder) {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. Called by root, setuid replaces the real, effective and saved ids together. The
    // chain stops at the first failure, so errno belongs to that call.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return "cannot become uid " + QByteArray::number(uid) + ": " + std::strerror(errno);
    // Here success is the failure: if root can be taken back, permissions would not bind the work.
    if (::setuid(0) == 0)
        return QByteArrayLiteral("root's rights came back after setuid");
    // access judges by the real user id, which setuid has changed as well. R_OK allows listing the
    // folder, X_OK passing through it.
    if (::access(folder.constData(), R_OK | X_OK) != 0)
        return "uid " + QByteArray::number(uid) + " cannot reach " + folder + ": " +
               std::strerror(errno);
    return {};
}

} // namespace

OrdinaryUser::OrdinaryUser() : m_drop(::geteuid() == 0), m_uid(::geteuid()), m_gid(::getegid()) {
    if (!m_drop)
        return;
    // The entry lies in storage owned by the C library and may be overwritten by a later lookup,
    // so both ids are copied out at once and nothing is freed.
    const passwd* nobody = ::getpwnam("nobody");
    m_uid = nobody != nullptr ? nobody->pw_uid : NobodyId;
    m_gid = nobody != nullptr ? nobody->pw_gid : NobodyId;
}

void OrdinaryUser::own(const QString& path) const {
    // lchown changes a symbolic link itself, not its target. Without dropped rights there is
    // nothing to do, since the test's files already belong to the user running it.
    if (m_drop && ::lchown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0)
        throw std::runtime_error("cannot give " + path.toStdString() + " to uid " +
                                 std::to_string(m_uid));
}

OrdinaryUser::Outcome OrdinaryUser::run(const QString& folder,
                                        const std::function<QString()>& work) const {
    // In this case the work runs in the test's own process, so changes it makes to captured
    // variables are kept; those made in the forked child are lost, and its returned text alone
    // comes back.
    if (!m_drop)
        return {Outcome::Kind::Ran, work(), {}};

    int channel[2];
    if (::pipe(channel) != 0)
        return {
            Outcome::Kind::Failed, {}, u"no pipe: "_s + QString::fromLocal8Bit(strerror(errno))};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {
            Outcome::Kind::Failed, {}, u"no fork: "_s + QString::fromLocal8Bit(strerror(errno))};
    }
    if (child == 0) {
        // The child leaves by _exit: the parent's objects (temporary folders) are not its own.
        ::close(channel[0]);
        const QByteArray refused = becomeUser(m_uid, m_gid, QFile::encodeName(folder));
        // An empty text means the change of user succeeded; any other text is the reason to
        // report.
        if (!refused.isEmpty()) {
            writeAll(channel[1], refused);
            ::_exit(CannotBecomeUser);
        }
        writeAll(channel[1], work().toUtf8());
        ::_exit(0);
    }
    ::close(channel[1]);
    // Read before waitpid, so that a long text cannot fill the pipe and leave both processes
    // waiting for each other.
    const QString said = QString::fromUtf8(readAll(channel[0]));
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {Outcome::Kind::Ran, said, {}};
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotBecomeUser)
        return {Outcome::Kind::CannotBecomeIt, {}, said};
    // Shows the raw wait status, not the exit code: on Linux an exit with 1 reads as 256, and an
    // end by SIGKILL as 9.
    return {Outcome::Kind::Failed,
            {},
            u"the child process ended with status %1 after saying \"%2\""_s.arg(status).arg(said)};
}

} // namespace kestrova::testing
