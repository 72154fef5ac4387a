/*
 * Supplies upload bytes from a file and, through a wrapper, hashes them on their way out. The
 * wrapper's count of hashed bytes only moves forward, which lets retries reread freely.
 */
#include "kestrova/cloud/UploadSource.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/platform/Error.h"

#include <algorithm>

namespace kestrova::cloud {

FileUploadSource::FileUploadSource(const QString& path)
    : m_file(path, platform::File::Mode::Read), m_size(m_file.size()) {}

qint64 FileUploadSource::read(qint64 offset, char* buffer, qint64 length) {
    const qint64 got = m_file.readAt(offset, buffer, length);
    // The size was taken at opening: at offset 90 of 100, a request for 50 bytes must yield 10, or
    // the file has shrunk.
    if (got < std::min(length, m_size - offset))
        throw platform::Error(errortext::fileShrank(m_file.path()));
    return got;
}

qint64 HashingSource::read(qint64 offset, char* buffer, qint64 length) {
    const qint64 got = m_inner.read(offset, buffer, length);
    // With 100 bytes hashed, a read of 80 at offset 60 adds only its last 40. A read that starts
    // beyond the hashed part adds nothing, as the hash needs the bytes in order.
    if (offset <= m_hashed && offset + got > m_hashed) {
        const qint64 fresh = offset + got - m_hashed;
        m_hasher.add(QByteArrayView(buffer + (m_hashed - offset), qsizetype(fresh)));
        m_hashed += fresh;
    }
    return got;
}

QString HashingSource::contentHash() {
    QByteArray buffer(qsizetype(MiB), Qt::Uninitialized);
    while (m_hashed < size()) {
        const qint64 length = std::min<qint64>(buffer.size(), size() - m_hashed);
        // Goes through read() above, which moves m_hashed on and so ends the loop.
        if (read(m_hashed, buffer.data(), length) < length)
            throw platform::Error(errortext::sourceShrank());
    }
    return m_hasher.finish();
}

} // namespace kestrova::cloud
