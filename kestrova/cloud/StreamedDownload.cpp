#include "kestrova/cloud/StreamedDownload.h"

#include <algorithm>

namespace kestrova::cloud {

void StreamedTarget::append(const char* data, qint64 length) {
    const qint64 seen = std::clamp<qint64>(m_handedOn - m_size, 0, length);
    m_size += length;
    if (seen == length)
        return;
    m_hasher.add(QByteArrayView(data + seen, qsizetype(length - seen)));
    m_reading.write(data + seen, length - seen);
    m_handedOn += length - seen;
}

DownloadOutcome downloadStreamed(CloudRequests& requests, const QString& path,
                                 const PipedReading::Reader& reader) {
    PipedReading reading(StreamedBytes, reader);
    StreamedTarget target(reading);
    const DownloadOutcome outcome = downloadProven(requests, path, target);
    reading.finish();
    return outcome;
}

} // namespace kestrova::cloud
