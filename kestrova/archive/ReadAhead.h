#pragma once

#include "kestrova/platform/File.h"

#include <QtGlobal>

#include <memory>

namespace kestrova::archive {

// Reads an archive through one large buffer, front to back as its entries lie, so the many small
// entries of a backup cost one read per megabyte instead of a few reads each.
class ReadAhead {
public:
    static constexpr qint64 Capacity = 1024 * 1024;

    ReadAhead(platform::File& file, quint64 fileSize);

    // The size bytes at offset (at most Capacity), valid until the next call. Throws the reader's
    // error when the file ends before them.
    const char* at(quint64 offset, qint64 size);

private:
    platform::File& m_file;
    quint64 m_fileSize;
    std::unique_ptr<char[]> m_buffer = std::make_unique_for_overwrite<char[]>(Capacity);
    quint64 m_start = 0; // the file offset of the buffer's first byte
    qint64 m_filled = 0;
};

} // namespace kestrova::archive
