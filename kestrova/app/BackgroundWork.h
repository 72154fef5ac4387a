#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>

namespace kestrova::app {

// The window's long work (a backup, a restore, a request to the storage service) runs on a worker
// thread while the window's thread waits for it in a local event loop: the window keeps painting
// and answering, and its busy flag refuses new work meanwhile. What the work reports reaches the
// window as queued calls, so the window's controls are only ever touched from the window's thread.
// They go through a context object that each run owns: a report still queued when its work has
// ended (the loop ended early, as when the application quits) dies with it, and never reaches a
// control, nor the run's own objects, afterwards.
//
// Why a thread rather than processing events from the progress reports: a request that sends and
// receives nothing for seconds, a digest of a large archive or a compression that holds every core
// would leave the window without its event loop for as long; here the loop never stops.
class BackgroundWork {
public:
    // Runs work on a worker thread and returns when it has ended, every report it queued
    // delivered or dropped; whatever the work throws is thrown again here, a failed allocation as
    // the out-of-memory Error. Called on the window's thread, one run at a time.
    void run(const std::function<void()>& work) const;
    // The same for work that gives a result.
    template <typename Work> auto call(const Work& work) const {
        std::optional<decltype(work())> result;
        run([&] { result.emplace(work()); });
        return *std::move(result);
    }

    // From the worker: update runs on the window's thread, after what was queued before it,
    // unless the run has ended first.
    void post(std::function<void()> update) const;
    // From now on keep runs on the window's thread as each run starts and after every report
    // delivered: what the window must go on showing whatever the work reports.
    void keepAfterReports(std::function<void()> keep) { m_keep = std::move(keep); }

private:
    [[noreturn]] static void rethrowForTheWindow(const std::exception_ptr& failure);

    mutable QObject* m_runContext = nullptr; // set before the worker starts, while it runs
    std::function<void()> m_keep;            // used on the window's thread only
};

// Carries the latest of many values from the worker to the window: one queued call at a time,
// which applies the value current when it runs. A value that does not change queues nothing.
class LatestValue {
public:
    LatestValue(const BackgroundWork& work, std::function<void(int)> apply, int initial = -1)
        : m_work(work), m_apply(std::move(apply)), m_sent(initial) {}
    LatestValue(const LatestValue&) = delete;
    LatestValue& operator=(const LatestValue&) = delete;

    // Called on the worker thread.
    void set(int value);

private:
    const BackgroundWork& m_work;
    std::function<void(int)> m_apply;
    int m_sent; // the worker's last value, seen by the worker only
    std::atomic<int> m_value{0};
    std::atomic<bool> m_queued{false};
};

} // namespace kestrova::app
