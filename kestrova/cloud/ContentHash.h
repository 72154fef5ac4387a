#pragma once

#include "kestrova/cloud/ServiceSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_md_ctx_st;

namespace kestrova::cloud {

// The storage service hashes a file in blocks of this size; the last block may be shorter.
inline constexpr qint64 ContentHashBlockSize = 4 * MiB;

// The storage service's content hash of bytes given in order, in pieces of any size: the SHA-256
// of the concatenated SHA-256 digests of its blocks, as 64 lower-case hexadecimal digits. No
// bytes at all have no block, so their hash is the SHA-256 of the empty string. SHA-256 comes from
// OpenSSL, which uses the processor's SHA instructions: Qt's own runs at a tenth of the speed, and
// every byte of an online backup is hashed on its way up and on its way down. Throws
// platform::Error when OpenSSL fails (memory).
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void add(QByteArrayView bytes);
    // The hash of every byte added; nothing may be added after it until reset.
    QString finish();
    // Forgets every byte added.
    void reset();

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };

    void startBlock();
    void endBlock();

    QByteArray m_digests; // of the whole blocks, 32 bytes each
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_block;
    qint64 m_inBlock = 0;
};

// The content hash of a local file, read as a stream. Throws platform::Error when the file cannot
// be read.
QString contentHash(const QString& localFile);

} // namespace kestrova::cloud
