#pragma once

#include "kestrova/platform/File.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_md_ctx_st;

namespace kestrova::archive {

// The sidecar of an archive: the same path with ".ini" added.
QString sidecarPath(const QString& archivePath);

// The bytes of a sidecar whose first line a restore compares. A digest text is 32 characters of at
// most three UTF-8 bytes each: a first line cut at this length still holds hundreds of characters,
// so the cut cannot turn a mismatch into a match.
inline constexpr qint64 SidecarLineLimit = 4096;

// The MD5 of bytes given in pieces, through OpenSSL, which runs at nearly twice the speed of Qt's
// own: a check hashes every byte of an archive while it comes down. Throws platform::Error when
// OpenSSL fails (memory).
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void add(QByteArrayView bytes);
    // 32 lower-case hexadecimal digits; nothing may be added after it.
    QString finish();

private:
    struct ContextFree {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, ContextFree> m_context;
};

// The digest text a sidecar holds: its first line unmasked. Read up to SidecarLineLimit bytes.
// Throws Error when the sidecar cannot be read.
QString sidecarDigest(const QString& sidecarPath);

// The MD5 of a whole file as 32 lower-case hexadecimal digits, read as a stream.
QString md5Hex(const QString& path);
// The same of a file opened for reading, from where it is to its end.
QString md5Hex(platform::File& file);

} // namespace kestrova::archive
