#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace kestrova::bench {

// Measures how long the event loop of the thread it lives on went without running: a timer of
// TickMs ticks on it, and the longest time between two ticks is the loop's longest absence.
class LoopGap {
public:
    static constexpr int TickMs = 10;

    LoopGap();
    void start();
    void stop();
    // The longest time between two ticks, in milliseconds (TickMs when the loop never stopped).
    double longestMs() const { return double(m_longestNs) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

} // namespace kestrova::bench
