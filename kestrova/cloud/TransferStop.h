#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace kestrova::cloud {

// Thrown when online work ends because it was stopped (the window closes): not a failure to show.
class TransferStopped : public std::exception {
public:
    const char* what() const noexcept override { return "online work stopped"; }
};

// The stop of online work, asked from another thread than the one that sends: the transfer under
// way ends at once (within the second that libcurl takes to call back), a wait for a busy service
// ends, and from then on a request is sent only as a last one (RestRequest::setLastOne), once,
// and only until the deadline. A stop is for good.
class TransferStop {
public:
    using Clock = std::chrono::steady_clock;

    void stop(Clock::time_point deadline);
    bool stopped() const noexcept { return m_stopped.load(); }
    Clock::time_point deadline() const;
    // Sleeps for wait, or until a stop comes; false when stopped.
    bool sleepFor(std::chrono::milliseconds wait);

private:
    std::atomic<bool> m_stopped{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    Clock::time_point m_deadline;
};

} // namespace kestrova::cloud
