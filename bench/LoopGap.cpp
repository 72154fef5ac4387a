/*
 * Records when each timer tick arrives on a monotonic clock and keeps the longest interval seen.
 */
#include "LoopGap.h"

#include <algorithm>

namespace kestrova::bench {

LoopGap::LoopGap() {
    m_timer.setInterval(TickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    });
}

void LoopGap::start() {
    m_clock.start();
    m_lastNs = 0;
    m_timer.start();
}

void LoopGap::stop() {
    m_timer.stop();
    // Counts the interval still open since the last tick, so a loop blocked right up to stop() is
    // measured too.
    const qint64 now = m_clock.nsecsElapsed();
    m_longestNs = std::max(m_longestNs, now - m_lastNs);
}

} // namespace kestrova::bench
