#pragma once

#include "kestrova/platform/File.h"

#include <QCryptographicHash>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <optional>

namespace kestrova::archive {

// The archive file as it grows: what is appended gathers in memory and goes to the file in large
// writes, so thousands of small entries cost a few hundred writes, not thousands.
class ArchiveOutput {
public:
    // New bytes go at end, which must be where the file's useful content ends.
    ArchiveOutput(platform::File file, quint64 end);
    ArchiveOutput(ArchiveOutput&&) noexcept = default;
    ArchiveOutput& operator=(ArchiveOutput&&) noexcept = default;

    // Where the next appended byte goes.
    quint64 end() const noexcept { return m_end; }
    void append(const char* data, std::size_t size);
    // Overwrites bytes already appended.
    void patch(quint64 offset, const char* data, std::size_t size);
    // Writes what was appended, cuts the file at its end, flushes it to the disk and closes it.
    void close();
    const QString& path() const noexcept { return m_file.path(); }

    // Keeps the MD5 of the whole file as it is written, read back from the file as its bytes
    // become final, so that the digest costs no pass of its own at the end. Call before anything
    // is written.
    void keepDigest();
    // Bytes from offset on may still be patched: the digest waits for them until release.
    void holdFrom(quint64 offset);
    void release();
    // The MD5 of the file once closed, as 32 lower-case hexadecimal digits.
    QString md5Hex() const;

private:
    void flush();
    void advanceDigest(quint64 limit);

    platform::File m_file;
    quint64 m_end;
    std::unique_ptr<char[]> m_pending;
    std::size_t m_pendingSize = 0; // bytes of m_pending not yet written, ending at m_end
    struct Digest {
        QCryptographicHash hash{QCryptographicHash::Md5};
        std::optional<platform::File> reader;
        quint64 done = 0;
        std::optional<quint64> heldFrom;
        QString hex;
    };
    std::unique_ptr<Digest> m_digest;
};

} // namespace kestrova::archive
