#pragma once

#include "kestrova/cloud/UploadSource.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrova::cloud {

// The bytes a read-ahead holds at most.
inline constexpr qint64 ReadAheadBytes = MiB / 2;

// A source read ahead, in order, by a thread of its own into a bounded buffer, so that what
// reading the inner source costs (the disk, the sealing, the hash of what is sent) runs beside
// the transfer instead of between its sends. A read where the last one ended takes what is
// buffered; a read anywhere else (a retry going back) starts the read-ahead again from there. A
// failure of the inner source is thrown by the read that reaches its offset. Only the thread
// touches the inner source while the read-ahead lives; settle is handed to it.
class ReadAheadSource final : public UploadSource {
public:
    explicit ReadAheadSource(UploadSource& inner, qint64 capacity = ReadAheadBytes);
    // Stops the thread; a settle not yet handed on reaches the inner source here.
    ~ReadAheadSource() override;
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;

    qint64 size() const override { return m_size; }
    qint64 read(qint64 offset, char* buffer, qint64 length) override;
    void settle(qint64 offset) override;

private:
    void readAhead();
    // From offset on; the buffer emptied. Under the lock.
    void restartAt(qint64 offset);

    UploadSource& m_inner;
    const qint64 m_size;
    const qint64 m_capacity;
    std::unique_ptr<char[]> m_buffer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_head = 0;     // where the oldest buffered byte is
    qint64 m_count = 0;    // bytes buffered
    qint64 m_position = 0; // the source's offset of the oldest buffered byte
    qint64 m_restarts = 0; // each restart ends what the thread was reading for the one before
    qint64 m_settled = -1; // an offset to hand to the inner source, when not -1
    qint64 m_furthestSettled = -1; // of all settled, pending or handed on
    std::exception_ptr m_failure;  // at the offset just past the buffered bytes
    bool m_stopping = false;
    std::thread m_thread; // last: it uses the members above
};

} // namespace kestrova::cloud
