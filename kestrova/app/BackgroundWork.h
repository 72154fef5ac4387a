#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <optional>

namespace kestrova::app {

// The window's long work (a backup, a restore, a request to the storage service) runs on a worker
// thread while the window's thread waits for it in a local event loop: the window keeps painting
// and answering, and its busy flag refuses new work meanwhile. What the work reports reaches the
// window as queued calls, so the window's controls are only ever touched from the window's thread.
//
// Why a thread rather than processing events from the progress reports: a request that sends and
// receives nothing for seconds, a digest of a large archive or a compression that holds every core
// would leave the window without its event loop for as long; here the loop never stops.
class BackgroundWork {
public:
    // Queued calls go to context's thread and die with it.
    explicit BackgroundWork(QObject* context) : m_context(context) {}

    // Runs work on a worker thread and returns when it has ended, every report it queued
    // delivered; an exception of the work is thrown again here.
    void run(const std::function<void()>& work) const;
    // The same for work that gives a result.
    template <typename Work> auto call(const Work& work) const {
        std::optional<decltype(work())> result;
        run([&] { result.emplace(work()); });
        return *std::move(result);
    }

    // From the worker: update runs on the window's thread, after what was queued before it.
    void post(std::function<void()> update) const;

private:
    QObject* m_context;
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
