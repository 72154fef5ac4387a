/*
 * Never changes the user: own does nothing, and run returns CannotBecomeIt with a reason without
 * calling the work, so callers must expect that outcome.
 */
#include "OrdinaryUser.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

OrdinaryUser::OrdinaryUser() : m_drop(false), m_uid(geteuid()), m_gid(0) {}

void OrdinaryUser::own(const QString&) const {}

OrdinaryUser::Outcome OrdinaryUser::run(const QString&, const std::function<QString()>&) const {
    return {Outcome::Kind::CannotBecomeIt,
            {},
            u"file modes bind no Windows user: what they refuse, access lists refuse there"_s};
}

} // namespace kestrova::testing
