#pragma once

#include "kestrova/crypto/AgeDecryptor.h"
#include "kestrova/crypto/AgeInput.h"

#include <QtGlobal>

#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrova::cloud {

// Bytes written on one thread and read, as they come, by a reader run on a thread of its own,
// through a bounded buffer: the writer waits while it is full, so memory stays at its capacity
// whatever passes through. The reader reads to the end or returns early; what is written after it
// returned is dropped, so the writer never waits for a reader that is gone.
class PipedReading {
public:
    using Reader = std::function<void(const crypto::ReadSome& read)>;

    PipedReading(qint64 capacity, Reader reader);
    // Ends the input and waits for the reader; what it threw is dropped.
    ~PipedReading();
    PipedReading(const PipedReading&) = delete;
    PipedReading& operator=(const PipedReading&) = delete;

    void write(const char* data, qint64 size);
    // No more bytes come: waits for the reader to return, and throws again what it threw.
    void finish();

private:
    // The reader's side: up to size bytes, fewer only at the end of the input.
    qint64 read(char* data, qint64 size);
    void close();

    std::unique_ptr<char[]> m_buffer;
    qint64 m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_head = 0;  // where the oldest byte is
    qint64 m_count = 0; // bytes in the buffer
    // What a side waits for, so that the other wakes it only when it is there.
    static constexpr qint64 NotWaiting = std::numeric_limits<qint64>::max();
    qint64 m_readerWants = NotWaiting; // bytes in the buffer
    qint64 m_writerWants = NotWaiting; // room in the buffer
    bool m_closed = false;
    bool m_readerGone = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

// Hands every byte of the input to write, block by block.
void readAll(const crypto::ReadSome& read, const crypto::WriteAll& write);

} // namespace kestrova::cloud
