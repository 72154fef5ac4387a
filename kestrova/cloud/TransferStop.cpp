#include "kestrova/cloud/TransferStop.h"

namespace kestrova::cloud {

void TransferStop::stop(Clock::time_point deadline) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_stopped.load())
            m_deadline = deadline;
        m_stopped.store(true);
    }
    m_woken.notify_all();
}

TransferStop::Clock::time_point TransferStop::deadline() const {
    const std::lock_guard lock(m_mutex);
    return m_deadline;
}

bool TransferStop::sleepFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    return !m_woken.wait_for(lock, wait, [this] { return m_stopped.load(); });
}

} // namespace kestrova::cloud
