#pragma once

#include "kestrova/cloud/ContentHash.h"
#include "kestrova/platform/File.h"

#include <QString>

#include <limits>

namespace kestrova::cloud {

// Where the body of a download goes, as it arrives: a transfer cut part-way goes on from the size
// it holds, and one that must start again from the file's first byte restarts it.
class DownloadTarget {
public:
    virtual ~DownloadTarget() = default;
    // The bytes of the file it holds from the file's first byte on.
    virtual qint64 size() const noexcept = 0;
    // False, with nothing taken, when the bytes would pass the most it takes.
    virtual bool append(const char* data, qint64 length) = 0;
    // Whether bytes were refused for passing the most it takes.
    virtual bool overflowed() const noexcept { return false; }
    // The transfer starts again from the file's first byte.
    virtual void restart() = 0;
    // Ends the transfer and answers the content hash of the file's bytes it took.
    virtual QString finish() = 0;
};

// The local file a download fills: created or emptied when made, the answer's bytes appended as
// they arrive and hashed on the way, so that a transfer cut part-way goes on from what it holds
// without reading it again. Throws platform::Error (the file system's error) when it cannot be
// written.
class FileDownloadTarget : public DownloadTarget {
public:
    explicit FileDownloadTarget(const QString& path);

    const QString& path() const noexcept { return m_file.path(); }
    qint64 size() const noexcept override { return m_size; }
    // The most it takes: bytes that would pass it are not written, and the target has overflowed.
    void setLargest(qint64 bytes) noexcept { m_largest = bytes; }
    bool overflowed() const noexcept override { return m_overflowed; }
    bool append(const char* data, qint64 length) override;
    // Empties the file.
    void restart() override;
    // Closes the file, its bytes flushed to the system.
    QString finish() override;

private:
    platform::File m_file;
    ContentHasher m_hasher;
    qint64 m_size = 0;
    qint64 m_largest = std::numeric_limits<qint64>::max();
    bool m_overflowed = false;
};

} // namespace kestrova::cloud
