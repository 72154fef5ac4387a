#include "kestrova/cloud/DownloadTarget.h"

namespace kestrova::cloud {

DownloadTarget::DownloadTarget(const QString& path)
    : m_file(path, platform::File::Mode::CreateTruncate) {}

bool DownloadTarget::append(const char* data, qint64 length) {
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

void DownloadTarget::restart() {
    m_file.truncate(0);
    m_hasher.reset();
    m_size = 0;
}

QString DownloadTarget::finish() {
    m_file.close();
    return m_hasher.finish();
}

} // namespace kestrova::cloud
