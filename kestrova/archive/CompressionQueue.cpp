/*
 * Hands pieces to worker threads and gives them back in the order they were pushed. With workers,
 * push puts one shared slot into two deques: a worker takes it from m_waiting, while m_inOrder
 * keeps its place until the taker collects it. Workers compress outside the lock, then mark the
 * slot done and advance m_donePrefix, on which takeCompressed waits. push, takeCompressed and size
 * belong to one thread, because size reads m_inOrder without the lock.
 */
#include "kestrova/archive/CompressionQueue.h"

#include "kestrova/platform/Processors.h"
#include "kestrova/platform/ThreadPriority.h"

#include <algorithm>
#include <exception>

namespace kestrova::archive {

CompressionQueue::CompressionQueue(int workers, CompressionSettings settings, MemoryBudget& budget)
    : m_settings(settings), m_budget(budget) {
    if (workers <= 1) {
        m_ownWorkspace = std::make_unique<DeflateWorkspace>(settings.level);
        return;
    }
    try {
        m_workers.reserve(std::size_t(workers));
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (...) {
        // No destructor runs for a queue that was never made: the workers started stop here.
        stop();
        throw;
    }
}

CompressionQueue::~CompressionQueue() {
    stop();
}

void CompressionQueue::stop() noexcept {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so a worker between testing its condition and going to sleep cannot
        // miss the wake-up.
        m_stopping = true;
    }
    m_workAvailable.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int CompressionQueue::defaultWorkers() {
    return std::min(platform::usableProcessors(), budget::MaxWorkers);
}

void CompressionQueue::compress(DeflatePiece& piece, DeflateWorkspace& workspace) {
    piece.run(workspace);
    // Only growth beyond what is already counted is taken: a capacity of 300 with 200 budgeted
    // takes 100 and leaves budgeted at 300.
    const qint64 beyond = qint64(piece.data.capacity()) - piece.budgeted;
    if (beyond > 0) {
        m_budget.take(beyond);
        piece.budgeted += beyond;
    }
}

void CompressionQueue::push(std::unique_ptr<DeflatePiece> piece) {
    auto slot = std::make_shared<Slot>();
    slot->piece = std::move(piece);
    if (m_ownWorkspace) {
        compress(*slot->piece, *m_ownWorkspace);
        slot->done = true;
        m_inOrder.push_back(std::move(slot));
        // Compressed on the spot, so the prefix covers the whole queue and takeCompressed does not
        // wait.
        ++m_donePrefix;
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_inOrder.push_back(slot);
        m_waiting.push_back(std::move(slot));
    }
    m_workAvailable.notify_one();
}

std::vector<std::unique_ptr<DeflatePiece>> CompressionQueue::takeCompressed(std::size_t atLeast) {
    std::unique_lock lock(m_mutex);
    if (m_inOrder.empty())
        return {};
    // Waiting for more than is queued would never end: 5 asked with 3 queued waits for 3, and 0
    // still waits for 1.
    m_wanted = std::max<std::size_t>(1, std::min(atLeast, m_inOrder.size()));
    m_pieceDone.wait(lock, [&] { return m_donePrefix >= m_wanted || m_failure; });
    m_wanted = 0;
    // A failed worker's piece may never be done, so a failure also ends the wait; it is thrown
    // even when finished pieces are ready.
    if (m_failure)
        std::rethrow_exception(m_failure);
    std::vector<std::unique_ptr<DeflatePiece>> taken;
    taken.reserve(m_donePrefix);
    for (; m_donePrefix > 0; --m_donePrefix) {
        taken.push_back(std::move(m_inOrder.front()->piece));
        m_inOrder.pop_front();
    }
    return taken;
}

// Whatever a worker throws (its stream's set-up may find no memory) ends the compression: the
// taker gets it as the archive's failure.
void CompressionQueue::work() noexcept {
    try {
        compressPieces();
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
        }
        m_pieceDone.notify_one();
    }
}

void CompressionQueue::compressPieces() {
    if (m_settings.background)
        platform::enterBackground();
    DeflateWorkspace workspace(m_settings.level);
    for (;;) {
        std::shared_ptr<Slot> slot;
        {
            std::unique_lock lock(m_mutex);
            m_workAvailable.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
            // Tested before the queue, so pieces still waiting are left uncompressed.
            if (m_stopping)
                return;
            slot = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        compress(*slot->piece, workspace);
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            slot->done = true;
            // Pieces may finish out of order: if the second is done first the prefix stays 0, and
            // the first then moves it to 2.
            while (m_donePrefix < m_inOrder.size() && m_inOrder[m_donePrefix]->done)
                ++m_donePrefix;
            wake = m_wanted > 0 && m_donePrefix >= m_wanted;
        }
        if (wake)
            m_pieceDone.notify_one();
    }
}

} // namespace kestrova::archive
