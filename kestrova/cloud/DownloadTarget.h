#pragma once

#include "kestrova/cloud/ContentHash.h"
#include "kestrova/platform/File.h"

#include <QString>

#include <limits>

namespace kestrova::cloud {

// The local file a download fills: created or emptied when made, the answer's bytes appended as
// they arrive and hashed on the way, so that a transfer cut part-way goes on from what it holds
// without reading it again. Throws platform::Error (the file system's error) when it cannot be
// written.
class DownloadTarget {
public:
    explicit DownloadTarget(const QString& path);

    const QString& path() const noexcept { return m_file.path(); }
    // The bytes it holds.
    qint64 size() const noexcept { return m_size; }
    // The most it takes: bytes that would pass it are not written, and the target has overflowed.
    void setLargest(qint64 bytes) noexcept { m_largest = bytes; }
    bool overflowed() const noexcept { return m_overflowed; }
    // False, with nothing written, when the bytes would pass the most it takes.
    bool append(const char* data, qint64 length);
    // Empties it: the transfer starts again from the file's first byte.
    void restart();
    // Closes the file, its bytes flushed to the system, and answers their content hash.
    QString finish();

private:
    platform::File m_file;
    ContentHasher m_hasher;
    qint64 m_size = 0;
    qint64 m_largest = std::numeric_limits<qint64>::max();
    bool m_overflowed = false;
};

} // namespace kestrova::cloud
