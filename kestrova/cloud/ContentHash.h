#pragma once

#include "kestrova/cloud/ServiceSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

namespace kestrova::cloud {

// The storage service hashes a file in blocks of this size; the last block may be shorter.
inline constexpr qint64 ContentHashBlockSize = 4 * MiB;

// The storage service's content hash of bytes given in order, in pieces of any size: the SHA-256
// of the concatenated SHA-256 digests of its blocks, as 64 lower-case hexadecimal digits. No
// bytes at all have no block, so their hash is the SHA-256 of the empty string.
class ContentHasher {
public:
    void add(QByteArrayView bytes);
    // The hash of every byte added; nothing may be added after it until reset.
    QString finish();
    // Forgets every byte added.
    void reset();

private:
    QByteArray m_digests; // of the whole blocks, 32 bytes each
    QCryptographicHash m_block{QCryptographicHash::Sha256};
    qint64 m_inBlock = 0;
};

// The content hash of a local file, read as a stream. Throws platform::Error when the file cannot
// be read.
QString contentHash(const QString& localFile);

} // namespace kestrova::cloud
