#pragma once

#include "kestrova/archive/ZipFormat.h"
#include "kestrova/platform/File.h"

#include <QString>

#include <vector>

namespace kestrova::archive {

// Writes the archives of a backup: every entry Deflate-compressed with a UTF-8 name, real CRC and
// sizes in the local header (no data descriptor), no extra field unless a value passes 32 bits.
class ZipWriter {
public:
    // A new, empty archive at path, replacing any file of that name.
    static ZipWriter create(const QString& path);
    // An existing archive: its central directory is read, and new entries go where it began.
    static ZipWriter openForUpdate(const QString& path);

    ZipWriter(ZipWriter&&) noexcept = default;
    ZipWriter& operator=(ZipWriter&&) noexcept = default;

    // Adds the file at diskPath as a stream under entryName ("/" between folders).
    void addFile(const QString& diskPath, const QString& entryName);
    // Writes the central directory and the end record, then closes the file.
    void close();

private:
    ZipWriter(platform::File file, std::vector<zip::Entry> entries, quint64 next);

    platform::File m_file;
    std::vector<zip::Entry> m_entries;
    quint64 m_next; // where the next local header goes
};

} // namespace kestrova::archive
