#pragma once

#include "kestrova/platform/File.h"

#include <QtGlobal>

#include <cstddef>
#include <memory>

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
    // Writes what was appended, cuts the file at its end and closes it.
    void close();
    const QString& path() const noexcept { return m_file.path(); }

private:
    void flush();

    platform::File m_file;
    quint64 m_end;
    std::unique_ptr<char[]> m_pending;
    std::size_t m_pendingSize = 0; // bytes of m_pending not yet written, ending at m_end
};

} // namespace kestrova::archive
