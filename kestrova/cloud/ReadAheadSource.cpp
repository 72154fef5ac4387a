#include "kestrova/cloud/ReadAheadSource.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/platform/Error.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrova::cloud {

namespace {

// The most the thread reads in one call: the buffer refills in a few steps, and a reader waiting
// for it is woken before the whole buffer is full.
constexpr qint64 LargestPiece = 256 * 1024;

} // namespace

ReadAheadSource::ReadAheadSource(UploadSource& inner, qint64 capacity)
    : m_inner(inner), m_size(inner.size()), m_capacity(capacity),
      m_buffer(std::make_unique_for_overwrite<char[]>(size_t(capacity))),
      m_thread([this] { readAhead(); }) {}

ReadAheadSource::~ReadAheadSource() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    m_thread.join();
    if (m_settled >= 0)
        m_inner.settle(m_settled);
}

// Once handed on, an offset is no longer pending: the furthest one settled keeps a later, smaller
// one from going back.
void ReadAheadSource::settle(qint64 offset) {
    const std::lock_guard lock(m_mutex);
    if (offset <= m_furthestSettled)
        return;
    m_furthestSettled = offset;
    m_settled = offset;
    m_changed.notify_all();
}

void ReadAheadSource::restartAt(qint64 offset) {
    ++m_restarts;
    m_head = 0;
    m_count = 0;
    m_position = offset;
    m_failure = nullptr;
    m_changed.notify_all();
}

// One producer and one consumer: each copies outside the lock into the part of the buffer that is
// its own until it says so under the lock. A piece read for a restart that came meanwhile is
// dropped.
void ReadAheadSource::readAhead() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] {
            return m_stopping || m_settled >= 0 ||
                   (!m_failure && m_position + m_count < m_size && m_count < m_capacity);
        });
        if (m_stopping)
            return;
        if (m_settled >= 0) {
            const qint64 settled = std::exchange(m_settled, -1);
            lock.unlock();
            m_inner.settle(settled);
            lock.lock();
            continue;
        }
        const qint64 restarts = m_restarts;
        const qint64 from = m_position + m_count;
        const qint64 tail = (m_head + m_count) % m_capacity;
        const qint64 length =
            std::min({LargestPiece, m_size - from, m_capacity - m_count, m_capacity - tail});
        lock.unlock();
        std::exception_ptr failure;
        qint64 got = 0;
        try {
            got = m_inner.read(from, m_buffer.get() + tail, length);
            if (got < length)
                throw platform::Error(errortext::sourceShrank());
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (restarts != m_restarts)
            continue;
        if (failure)
            m_failure = failure;
        else
            m_count += got;
        m_changed.notify_all();
    }
}

qint64 ReadAheadSource::read(qint64 offset, char* buffer, qint64 length) {
    std::unique_lock lock(m_mutex);
    if (offset != m_position)
        restartAt(offset);
    const qint64 wanted = std::clamp<qint64>(m_size - offset, 0, length);
    qint64 done = 0;
    while (done < wanted) {
        m_changed.wait(lock, [&] { return m_count > 0 || m_failure; });
        if (m_count == 0)
            std::rethrow_exception(m_failure);
        const qint64 head = m_head;
        const qint64 n = std::min({wanted - done, m_count, m_capacity - head});
        lock.unlock();
        std::memcpy(buffer + done, m_buffer.get() + head, size_t(n));
        lock.lock();
        m_head = (m_head + n) % m_capacity;
        m_count -= n;
        m_position += n;
        m_changed.notify_all();
        done += n;
    }
    return done;
}

} // namespace kestrova::cloud
