#pragma once

#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/PipedReading.h"
#include "kestrova/cloud/ProvenDownload.h"

namespace kestrova::cloud {

// A download's bytes handed on to a reading as they arrive, hashed on the way, and never kept. A
// transfer that must start again from the file's first byte passes over the bytes handed on
// already, so the reading sees each byte of the file once; the hash covers exactly what it saw.
class StreamedTarget : public DownloadTarget {
public:
    explicit StreamedTarget(PipedReading& reading) : m_reading(reading) {}

    qint64 size() const noexcept override { return m_size; }
    void append(const char* data, qint64 length) override;
    void restart() override { m_size = 0; }
    QString finish() override { return m_hasher.finish(); }

private:
    PipedReading& m_reading;
    ContentHasher m_hasher;
    qint64 m_size = 0;     // of this transfer, from the file's first byte
    qint64 m_handedOn = 0; // bytes the reading has been given
};

// The bytes a reading takes at most, waiting in memory between the transfer and the reader.
inline constexpr qint64 StreamedBytes = 4 * MiB;

// Downloads path ("/folder/file") and hands its bytes, as they arrive, to reader, run on a thread
// of its own; nothing is written to disk. Answers the outcome as downloadProven does, once reader
// has returned: only a Proven answer says that reader saw the file the service holds, whole.
// Throws as downloadProven does, and what reader threw.
DownloadOutcome downloadStreamed(CloudRequests& requests, const QString& path,
                                 const PipedReading::Reader& reader);

} // namespace kestrova::cloud
