#pragma once

#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/PipedReading.h"
#include "kestrova/cloud/ProvenDownload.h"

#include <exception>

namespace kestrova::cloud {

// The bytes a reading takes at most, waiting in memory between two threads.
inline constexpr qint64 StreamedBytes = 4 * MiB;

// A download's bytes handed on as they arrive to a reader run on a thread of its own, and never
// kept. They are hashed on a thread between the two, which reads every byte whether or not the
// reader does, so that the transfer's thread only receives and the proof holds whatever the
// reader met. A transfer that must start again from the file's first byte passes over the bytes
// handed on already: the reader sees each byte of the file once, and the hash covers exactly what
// it saw.
class StreamedTarget : public DownloadTarget {
public:
    // Each of the two hand-overs holds at most capacity bytes.
    explicit StreamedTarget(const PipedReading::Reader& reader, qint64 capacity = StreamedBytes);

    qint64 size() const noexcept override { return m_size; }
    bool append(const char* data, qint64 length) override;
    void restart() override { m_size = 0; }
    // Ends the input and waits for the reader.
    QString finish() override;
    // Throws again what the reader threw.
    void rethrow() const;

private:
    ContentHasher m_hasher;
    QString m_hash;
    qint64 m_size = 0;     // of this transfer, from the file's first byte
    qint64 m_handedOn = 0; // bytes the reader has been given
    std::exception_ptr m_failure;
    PipedReading m_hashing; // last: its thread uses the members above
};

// Downloads path ("/folder/file") and hands its bytes, as they arrive, to reader; nothing is
// written to disk. Answers the outcome as downloadProven does, once reader has returned: only a
// Proven answer says that reader saw the file the service holds, whole. Throws as downloadProven
// does, and what reader threw.
DownloadOutcome downloadStreamed(CloudRequests& requests, const QString& path,
                                 const PipedReading::Reader& reader,
                                 qint64 capacity = StreamedBytes);

} // namespace kestrova::cloud
