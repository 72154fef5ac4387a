#include "kestrova/cloud/StreamedDownload.h"

#include <algorithm>

namespace kestrova::cloud {

StreamedTarget::StreamedTarget(const PipedReading::Reader& reader, qint64 capacity)
    : m_hashing(capacity, [this, &reader, capacity](const crypto::ReadSome& read) {
          PipedReading use(capacity, reader);
          readAll(read, [&](const char* data, qint64 size) {
              m_hasher.add(QByteArrayView(data, qsizetype(size)));
              use.write(data, size);
          });
          m_hash = m_hasher.finish();
          use.finish();
      }) {}

bool StreamedTarget::append(const char* data, qint64 length) {
    const qint64 seen = std::clamp<qint64>(m_handedOn - m_size, 0, length);
    m_size += length;
    if (seen < length) {
        m_hashing.write(data + seen, length - seen);
        m_handedOn += length - seen;
    }
    return true;
}

QString StreamedTarget::finish() {
    try {
        m_hashing.finish();
    } catch (...) {
        m_failure = std::current_exception();
    }
    return m_hash;
}

void StreamedTarget::rethrow() const {
    if (m_failure)
        std::rethrow_exception(m_failure);
}

DownloadOutcome downloadStreamed(CloudRequests& requests, const QString& path,
                                 const PipedReading::Reader& reader, qint64 capacity) {
    StreamedTarget target(reader, capacity);
    const DownloadOutcome outcome = downloadProven(requests, path, target);
    target.rethrow();
    return outcome;
}

} // namespace kestrova::cloud
