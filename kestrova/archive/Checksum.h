#pragma once

#include "kestrova/platform/File.h"

#include <QString>

namespace kestrova::archive {

// The sidecar of an archive: the same path with ".ini" added.
QString sidecarPath(const QString& archivePath);

// The MD5 of a whole file as 32 lower-case hexadecimal digits, read as a stream.
QString md5Hex(const QString& path);
// The same of a file opened for reading, from where it is to its end.
QString md5Hex(platform::File& file);

} // namespace kestrova::archive
