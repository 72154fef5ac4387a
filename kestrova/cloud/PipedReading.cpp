/*
 * Passes bytes from a writing thread to a reader thread through a ring buffer guarded by one
 * mutex. The writer calls write, then finish, which closes the input, joins the reader and
 * rethrows its failure. Each side posts the amount it waits for, and the other notifies once that
 * amount is there.
 */
#include "kestrova/cloud/PipedReading.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kestrova::cloud {

PipedReading::PipedReading(qint64 capacity, Reader reader)
    : m_buffer(std::make_unique_for_overwrite<char[]>(size_t(capacity))), m_capacity(capacity) {
    m_thread = std::thread([this, reader = std::move(reader)] {
        try {
            reader([this](char* data, qint64 size) { return read(data, size); });
        } catch (...) {
            // Stored without the lock: finish looks at it after the join, which makes this write
            // visible there.
            m_failure = std::current_exception();
        }
        const std::lock_guard lock(m_mutex);
        m_readerGone = true;
        m_changed.notify_all();
    });
}

PipedReading::~PipedReading() {
    // Not joinable once finish has run; otherwise the join is needed, since destroying a joinable
    // std::thread ends the program.
    if (m_thread.joinable()) {
        close();
        m_thread.join();
    }
}

void PipedReading::close() {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void PipedReading::finish() {
    close();
    m_thread.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
}

// One producer and one consumer: each copies outside the lock into the part of the ring that is
// its own until it says so under the lock.
void PipedReading::write(const char* data, qint64 size) {
    std::unique_lock lock(m_mutex);
    while (size > 0) {
        // A writer woken for every few bytes freed would switch threads for each of them.
        const qint64 room = std::min(size, m_capacity / 4);
        m_writerWants = room;
        m_changed.wait(lock, [&] { return m_capacity - m_count >= room || m_readerGone; });
        m_writerWants = NotWaiting;
        if (m_readerGone)
            return;
        const qint64 tail = (m_head + m_count) % m_capacity;
        // The last bound stops at the end of the array: with capacity 8, head 5 and count 1, tail
        // is 6, so at most 2 bytes go there and the next turn continues at 0.
        const qint64 n = std::min({size, m_capacity - m_count, m_capacity - tail});
        lock.unlock();
        std::memcpy(m_buffer.get() + tail, data, size_t(n));
        lock.lock();
        m_count += n;
        if (m_count >= m_readerWants)
            m_changed.notify_all();
        data += n;
        size -= n;
    }
}

qint64 PipedReading::read(char* data, qint64 size) {
    qint64 done = 0;
    std::unique_lock lock(m_mutex);
    while (done < size) {
        const qint64 wanted = std::min(size - done, m_capacity / 4);
        // Waiting for at most a quarter keeps both sides from sleeping at once: the reader sleeps
        // below a quarter full, the writer above three quarters.
        m_readerWants = wanted;
        m_changed.wait(lock, [&] { return m_count >= wanted || m_closed; });
        m_readerWants = NotWaiting;
        if (m_count == 0)
            break;
        const qint64 head = m_head;
        const qint64 n = std::min({size - done, m_count, m_capacity - head});
        lock.unlock();
        std::memcpy(data + done, m_buffer.get() + head, size_t(n));
        lock.lock();
        m_head = (m_head + n) % m_capacity;
        m_count -= n;
        if (m_capacity - m_count >= m_writerWants)
            m_changed.notify_all();
        done += n;
    }
    return done;
}

void readAll(const crypto::ReadSome& read, const crypto::WriteAll& write) {
    constexpr qint64 Block = 64 * 1024;
    std::vector<char> block(Block);
    for (;;) {
        const qint64 n = read(block.data(), Block);
        if (n > 0)
            write(block.data(), n);
        // A short block marks the end of the input; one of exactly 64 KiB takes a second read,
        // which gives 0.
        if (n < Block)
            return;
    }
}

} // namespace kestrova::cloud
