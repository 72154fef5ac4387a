/*
 * Keeps the shared byte count and its peak under one mutex, and signals the threads that sleep in
 * takeWhenHalfFree when bytes return, when stuck must be asked again or when the budget stops.
 */
#include "kestrova/archive/MemoryBudget.h"

namespace kestrova::archive {

void MemoryBudget::take(qint64 size) {
    const std::lock_guard lock(m_mutex);
    m_held += size;
    m_peak = std::max(m_peak, m_held);
}

void MemoryBudget::give(qint64 size) {
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_held -= size;
        // Read under the lock, but used after it is released, so a woken thread need not wait for
        // this one.
        wake = m_waiting;
    }
    if (wake)
        m_given.notify_all();
}

void MemoryBudget::wake() {
    {
        const std::lock_guard lock(m_mutex); // a wait between its question and its sleep hears it
    }
    m_given.notify_all();
}

void MemoryBudget::stop() {
    {
        const std::lock_guard lock(m_mutex);
        // Never reset: a stopped budget stays stopped.
        m_stopped = true;
    }
    m_given.notify_all();
}

qint64 MemoryBudget::held() {
    const std::lock_guard lock(m_mutex);
    return m_held;
}

qint64 MemoryBudget::peak() {
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

} // namespace kestrova::archive
