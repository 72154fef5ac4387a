#pragma once

#include "kestrova/cloud/ContentHash.h"
#include "kestrova/platform/File.h"

#include <QString>

#include <QtGlobal>

namespace kestrova::cloud {

// What an upload sends: a fixed number of bytes that can be read at any offset, as often as a
// retry needs, each read giving the same bytes. A file on disk, or bytes made from one on the fly.
class UploadSource {
public:
    virtual ~UploadSource() = default;

    virtual qint64 size() const = 0;
    // Reads up to length bytes at offset into buffer; fewer only at the end. Throws platform::Error
    // (the file system's error) when the bytes cannot be read.
    virtual qint64 read(qint64 offset, char* buffer, qint64 length) = 0;
    // The bytes before offset are stored and will not be read again; a source that checks what it
    // reads again may forget them, and then fail a read of them.
    virtual void settle(qint64 offset) { static_cast<void>(offset); }
};

// A local file sent as it is. Opened at once: an unreadable file fails here, with the file
// system's reason, before any request.
class FileUploadSource final : public UploadSource {
public:
    explicit FileUploadSource(const QString& path);

    qint64 size() const override { return m_size; }
    qint64 read(qint64 offset, char* buffer, qint64 length) override;

private:
    platform::File m_file;
    qint64 m_size;
};

// A source whose bytes are hashed as they are read, each once and in order, however often a retry
// reads a stretch again: what was sent is proven without reading it all a second time.
class HashingSource final : public UploadSource {
public:
    explicit HashingSource(UploadSource& inner) : m_inner(inner) {}

    qint64 size() const override { return m_inner.size(); }
    qint64 read(qint64 offset, char* buffer, qint64 length) override;
    void settle(qint64 offset) override { m_inner.settle(offset); }
    // The content hash of the whole source: the bytes read so far, then the rest, read now.
    QString contentHash();

private:
    UploadSource& m_inner;
    ContentHasher m_hasher;
    qint64 m_hashed = 0; // the bytes from the start that went into the hash
};

} // namespace kestrova::cloud
