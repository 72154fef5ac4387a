/*
 * Lets work run without root's rights even when the process itself is root. The constructor picks
 * the user, own hands over the files which that user must own, and run forks a child that changes
 * its identity before the work. The parent stays root throughout, so files can be prepared before
 * and inspected after.
 */
#include "OrdinaryUser.h"

#include "ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

constexpr uid_t NobodyId = 65534;

// Exit codes of the child, beside 0 for work done.
constexpr int CannotBecomeUser = 3;

// In the child: gives up root for good and enters the folder, or says why not.
QByteArray becomeUser(uid_t uid, gid_t gid, const QByteArray& folder) {
    // The order matters: setgroups and setgid need the rights that setuid gives away, so setuid
    // comes last.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        return "cannot become uid " + QByteArray::number(uid) + ": " + std::strerror(errno);
    // Called by root, setuid replaces the saved user id too, so this attempt to return has to
    // fail.
    if (::setuid(0) == 0)
        return QByteArrayLiteral("root's rights came back after setuid");
    if (::access(folder.constData(), R_OK | X_OK) != 0)
        return "uid " + QByteArray::number(uid) + " cannot reach " + folder + ": " +
               std::strerror(errno);
    return {};
}

} // namespace

OrdinaryUser::OrdinaryUser() : m_drop(::geteuid() == 0), m_uid(::geteuid()), m_gid(::getegid()) {
    if (!m_drop)
        return;
    const passwd* nobody = ::getpwnam("nobody");
    m_uid = nobody != nullptr ? nobody->pw_uid : NobodyId;
    m_gid = nobody != nullptr ? nobody->pw_gid : NobodyId;
}

// lchown changes a symbolic link itself, not the file it points to. Without root there is nobody
// to hand over to, and the call does nothing.
void OrdinaryUser::own(const QString& path) const {
    if (m_drop && ::lchown(QFile::encodeName(path).constData(), m_uid, m_gid) != 0)
        throw std::runtime_error("cannot give " + path.toStdString() + " to uid " +
                                 std::to_string(m_uid));
}

OrdinaryUser::Outcome OrdinaryUser::run(const QString& folder,
                                        const std::function<QString()>& work) const {
    // Here the work runs in the calling process, so its exceptions reach the caller.
    if (!m_drop)
        return {Outcome::Kind::Ran, work(), {}};

    ChildResult ended;
    try {
        // Only a failed pipe or fork throws in the parent. An exception from the work stays in the
        // child and shows up as an exit code other than 0 and 3, hence as Failed.
        ended = runForked([&]() -> ChildExit {
            const QByteArray refused = becomeUser(m_uid, m_gid, QFile::encodeName(folder));
            if (!refused.isEmpty())
                return {CannotBecomeUser, refused};
            return {0, work().toUtf8()};
        });
    } catch (const std::runtime_error& error) {
        return {Outcome::Kind::Failed, {}, QString::fromLocal8Bit(error.what())};
    }
    const QString said = QString::fromUtf8(ended.output);
    if (ended.exitCode == 0)
        return {Outcome::Kind::Ran, said, {}};
    if (ended.exitCode == CannotBecomeUser)
        return {Outcome::Kind::CannotBecomeIt, {}, said};
    return {Outcome::Kind::Failed,
            {},
            u"the child process ended with exit code %1 after saying \"%2\""_s.arg(ended.exitCode)
                .arg(said)};
}

} // namespace kestrova::testing
