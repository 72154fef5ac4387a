#pragma once

#include "PosixCalls.h"

#include <QString>

#include <functional>

namespace kestrova::testing {

// The rights of an ordinary user, for tests of what the system refuses to such a user: file
// permissions do not bind root. A test run by an ordinary user works as itself; one run by root
// works in a child process that has become "nobody" (uid 65534 where no such user is listed). On
// Windows file modes bind no one (access lists do): the work is never run, and the outcome says
// so (CannotBecomeIt).
class OrdinaryUser {
public:
    OrdinaryUser();

    // True when the work runs in a child process that gives up root's rights.
    bool dropsPrivileges() const { return m_drop; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Gives a file or folder made by the test to this user; throws when root cannot.
    void own(const QString& path) const;

    struct Outcome {
        enum class Kind {
            Ran,            // output is what the work returned
            CannotBecomeIt, // the system refused the change of user, or the user cannot reach
                            // the folder: reason says why
            Failed,         // the work crashed or the child ended otherwise; reason says how
        };
        Kind kind;
        QString output;
        QString reason;
    };

    // Runs the work with this user's rights, in folder, which the user must be able to reach. The
    // work must not throw.
    Outcome run(const QString& folder, const std::function<QString()>& work) const;

private:
    bool m_drop;
    uid_t m_uid;
    gid_t m_gid;
};

} // namespace kestrova::testing
