#pragma once

#include <QString>

namespace kestrova::archive {

// The sidecar of an archive: the same path with ".ini" added.
QString sidecarPath(const QString& archivePath);

// The bytes of a sidecar whose first line a restore compares. A digest text is 32 characters of at
// most three UTF-8 bytes each: a first line cut at this length still holds hundreds of characters,
// so the cut cannot turn a mismatch into a match.
inline constexpr qint64 SidecarLineLimit = 4096;

// The MD5 of a whole file as 32 lower-case hexadecimal digits, read as a stream.
QString md5Hex(const QString& path);

} // namespace kestrova::archive
