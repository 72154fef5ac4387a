#pragma once

#include <QString>

namespace kestrova::archive {

// The sidecar of an archive: the same path with ".ini" added.
QString sidecarPath(const QString& archivePath);

// The digest text a sidecar holds: its first line unmasked. A line cut at the reading limit still
// holds hundreds of characters, so the cut cannot turn a mismatch into a match. Throws Error when
// the sidecar cannot be read.
QString sidecarDigest(const QString& sidecarPath);

// The MD5 of a whole file as 32 lower-case hexadecimal digits, read as a stream.
QString md5Hex(const QString& path);

} // namespace kestrova::archive
