#include "kestrova/archive/ArchiveOutput.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <algorithm>
#include <cstring>

namespace kestrova::archive {

namespace {

constexpr std::size_t PendingCapacity = 1024 * 1024;
constexpr qint64 DigestBlockSize = 256 * 1024;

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
    if (m_digest)
        advanceDigest(m_digest->heldFrom.value_or(m_end));
}

void ArchiveOutput::close() {
    flush();
    m_file.truncate(qint64(m_end));
    m_file.flushToDisk(); // a backup is said done only once it is on the disk
    m_file.close();
    if (m_digest) {
        advanceDigest(m_end);
        m_digest->hex = QString::fromLatin1(m_digest->hash.result().toHex());
        m_digest->reader.reset();
    }
}

void ArchiveOutput::keepDigest() {
    m_digest = std::make_unique<Digest>();
}

void ArchiveOutput::holdFrom(quint64 offset) {
    if (m_digest)
        m_digest->heldFrom = offset;
}

void ArchiveOutput::release() {
    if (m_digest)
        m_digest->heldFrom.reset();
}

QString ArchiveOutput::md5Hex() const {
    return m_digest ? m_digest->hex : QString();
}

// What is written is read back through a reader of its own (the writer may not read), from the
// system's cache: the bytes digested are those in the file, not those meant for it.
void ArchiveOutput::advanceDigest(quint64 limit) {
    Digest& digest = *m_digest;
    if (digest.done >= limit)
        return;
    if (!digest.reader)
        digest.reader.emplace(m_file.path(), platform::File::Mode::Read);
    const auto block = std::make_unique_for_overwrite<char[]>(DigestBlockSize);
    while (digest.done < limit) {
        const qint64 wanted = qint64(std::min<quint64>(limit - digest.done, DigestBlockSize));
        const qint64 n = digest.reader->readAt(qint64(digest.done), block.get(), wanted);
        if (n != wanted) // cut short by another program: never a digest of less than the file
            throw platform::Error(platform::errortext::readFailed(
                m_file.path(), platform::errortext::cause::fileInUse()));
        digest.hash.addData(QByteArrayView(block.get(), n));
        digest.done += quint64(n);
    }
}

} // namespace kestrova::archive
