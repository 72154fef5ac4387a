#pragma once

#include "kestrova/cloud/ServiceSettings.h"

#include <QString>

namespace kestrova::cloud {

// The storage service hashes a file in blocks of this size; the last block may be shorter.
inline constexpr qint64 ContentHashBlockSize = 4 * MiB;

// The storage service's content hash of a local file, read as a stream: the SHA-256 of the
// concatenated SHA-256 digests of its blocks, as 64 lower-case hexadecimal digits. An empty file
// has no block, so its hash is the SHA-256 of the empty string. Throws platform::Error when the
// file cannot be read.
QString contentHash(const QString& localFile);

} // namespace kestrova::cloud
