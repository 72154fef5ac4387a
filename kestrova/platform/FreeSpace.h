#pragma once

#include <QString>

#include <QtGlobal>

namespace kestrova::platform {

// The bytes this user may still write on the volume that holds path (an existing folder or
// file), or -1 when the system cannot tell.
qint64 freeBytes(const QString& path);

} // namespace kestrova::platform
