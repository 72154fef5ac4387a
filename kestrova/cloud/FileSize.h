#pragma once

#include <QString>

#include <QtGlobal>

namespace kestrova::cloud {

// The size in bytes of what exists at path (0 for a folder, as the system's directory search
// reports it), or -1 when nothing is there.
qint64 getfilesize(const QString& path);

} // namespace kestrova::cloud
