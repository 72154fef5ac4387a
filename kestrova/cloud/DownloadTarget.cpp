#include "kestrova/cloud/DownloadTarget.h"

namespace kestrova::cloud {

FileDownloadTarget::FileDownloadTarget(const QString& path)
    : m_file(path, platform::File::Mode::CreateTruncate) {}

bool FileDownloadTarget::append(const char* data, qint64 length) {
    if (length > m_largest - m_size) {
        m_overflowed = true;
        return false;
    }
    // At the size it holds, whatever a restart did to the system's file position.
    m_file.writeAt(m_size, data, length);
    m_hasher.add(QByteArrayView(data, qsizetype(length)));
    m_size += length;
    return true;
}

void FileDownloadTarget::restart() {
    m_file.truncate(0);
    m_hasher.reset();
    m_size = 0;
}

QString FileDownloadTarget::finish() {
    m_file.close();
    return m_hasher.finish();
}

} // namespace kestrova::cloud
