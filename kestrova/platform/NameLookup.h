#pragma once

#include <QString>

namespace kestrova::platform {

// The stored name of the entry of folder whose name equals name ignoring letter case (an exact
// match first), or an empty text when there is none.
QString findNameIgnoringCase(const QString& folder, const QString& name);

// Resolves relative (components separated by "/" or "\") below base as Windows would: each
// component names what exists ignoring letter case; a component that does not exist keeps the
// spelling given, and so do all after it.
QString resolveIgnoringCase(const QString& base, const QString& relative);

} // namespace kestrova::platform
