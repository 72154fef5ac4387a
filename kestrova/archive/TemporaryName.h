#pragma once

#include <QString>

namespace kestrova::archive {

// The suffix of every file written under a temporary name before it is put in place: an archive,
// a sidecar, a restored file. Ends neither with "zip" nor with ".ini", so the open dialog never
// offers one and no restore takes one for a pair.
inline QString temporarySuffix() {
    return QStringLiteral(".kestrova-tmp");
}

// finalPath with the temporary suffix.
inline QString temporaryPath(const QString& finalPath) {
    return finalPath + temporarySuffix();
}

} // namespace kestrova::archive
