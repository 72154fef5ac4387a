#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kestrova::archive {

// What the backup and restore pipelines hold in memory at most, whatever the tree, the archive or
// the number of processors: one sum for every byte waiting between their threads, and the bounds
// that keep it.
namespace budget {

// Every byte a pipeline holds between its threads: a backup's small files kept by the staging
// copy, its pieces queued for the workers and their compressed output waiting for the archive;
// a restore's bytes waiting for its writer.
inline constexpr qint64 PipelineBytes = 6 * 1024 * 1024;
// What one compression worker holds of its own while it works (its input, its compressors). The
// workers' share is bounded too, so more processors never mean more memory.
inline constexpr qint64 WorkerBytes = 3 * 1024 * 1024;
inline constexpr qint64 WorkersBytes = 9 * 1024 * 1024;
inline constexpr int MaxWorkers = int(WorkersBytes / WorkerBytes);
// Enough small files in that queue to keep every worker busy while the archive is written.
inline constexpr std::size_t CompressionQueuePieces = 256;
// The tasks (folders, files opened and closed) waiting for the restore's writer, whose number
// would otherwise grow with the entries of an archive of empty files.
inline constexpr std::size_t RestoreWriterTasks = 4096;

} // namespace budget

// The bytes a pipeline holds, counted as they are taken and given back by its threads. Whoever
// must go on for the others to give bytes back (the archive's writer with an empty queue) takes
// them whatever the count; the others wait for room.
class MemoryBudget {
public:
    explicit MemoryBudget(qint64 bytes = budget::PipelineBytes) : m_bytes(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    qint64 bytes() const noexcept { return m_bytes; }
    // Counts size more, even past the bound.
    void take(qint64 size);
    // Waits until size fits within half of the bound, then takes it; takes it at once, whatever
    // the count, when stuck (asked, the budget's lock held, whenever bytes come back or on wake)
    // says that nothing held would come back while this waits. False, without taking, once
    // stopped.
    template <typename Stuck> bool takeWhenHalfFree(qint64 size, Stuck stuck);
    void give(qint64 size);
    // Has the waits ask stuck again.
    void wake();
    // Ends every wait, and those to come.
    void stop();
    qint64 held();
    // The most held at once so far.
    qint64 peak();

private:
    const qint64 m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_given;
    qint64 m_held = 0;
    qint64 m_peak = 0;
    bool m_waiting = false;
    bool m_stopped = false;
};

template <typename Stuck> bool MemoryBudget::takeWhenHalfFree(qint64 size, Stuck stuck) {
    std::unique_lock lock(m_mutex);
    const auto fits = [&] {
        return m_held + size <= m_bytes / 2;
    };
    if (!fits()) {
        m_waiting = true;
        m_given.wait(lock, [&] { return fits() || m_stopped || stuck(); });
        m_waiting = false;
    }
    if (m_stopped)
        return false;
    m_held += size;
    m_peak = std::max(m_peak, m_held);
    return true;
}

} // namespace kestrova::archive
