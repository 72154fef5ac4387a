#include "kestrova/archive/ArchiveOutput.h"

#include <cstring>

namespace kestrova::archive {

namespace {

constexpr std::size_t PendingCapacity = 1024 * 1024;

} // namespace

ArchiveOutput::ArchiveOutput(platform::File file, quint64 end)
    : m_file(std::move(file)), m_end(end),
      m_pending(std::make_unique_for_overwrite<char[]>(PendingCapacity)) {}

void ArchiveOutput::append(const char* data, std::size_t size) {
    if (m_pendingSize + size > PendingCapacity || size >= PendingCapacity / 2)
        flush();
    if (size >= PendingCapacity / 2) {
        m_file.writeAt(qint64(m_end), data, qint64(size)); // large: straight to the file
    } else {
        std::memcpy(m_pending.get() + m_pendingSize, data, size);
        m_pendingSize += size;
    }
    m_end += size;
}

void ArchiveOutput::patch(quint64 offset, const char* data, std::size_t size) {
    flush();
    m_file.writeAt(qint64(offset), data, qint64(size));
}

void ArchiveOutput::flush() {
    if (m_pendingSize == 0)
        return;
    m_file.writeAt(qint64(m_end - m_pendingSize), m_pending.get(), qint64(m_pendingSize));
    m_pendingSize = 0;
}

void ArchiveOutput::close() {
    flush();
    m_file.truncate(qint64(m_end));
    m_file.close();
}

} // namespace kestrova::archive
