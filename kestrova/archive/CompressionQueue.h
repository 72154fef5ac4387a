#pragma once

#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/archive/MemoryBudget.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrova::archive {

// The pieces of an archive on their way to it: compressed by workers, several at once, and taken
// back in the order they were put in. Without workers each piece is compressed as it is put in.
// A piece comes with what it holds taken from the budget; what its compressed form holds beyond
// that is taken as it is made.
class CompressionQueue {
public:
    // workers of 0 or 1: no thread, the caller compresses.
    CompressionQueue(int workers, CompressionSettings settings, MemoryBudget& budget);
    // Stops the workers; pieces not taken are dropped.
    ~CompressionQueue();
    CompressionQueue(const CompressionQueue&) = delete;
    CompressionQueue& operator=(const CompressionQueue&) = delete;

    void push(std::unique_ptr<DeflatePiece> piece);
    // The oldest pieces that are compressed, oldest first, once at least the oldest atLeast of them
    // (all, when fewer are queued) are: the taker wakes once for a run of pieces, not for each.
    // Throws what ended a worker.
    std::vector<std::unique_ptr<DeflatePiece>> takeCompressed(std::size_t atLeast);
    std::size_t size() const noexcept { return m_inOrder.size(); }

    // One worker per processor the process may use, as many as the budget has room for.
    static int defaultWorkers();

private:
    struct Slot {
        std::unique_ptr<DeflatePiece> piece;
        bool done = false;
    };

    void stop() noexcept;
    void work() noexcept;
    void compressPieces();
    void compress(DeflatePiece& piece, DeflateWorkspace& workspace);

    std::deque<std::shared_ptr<Slot>> m_inOrder; // every piece not yet taken, oldest first
    std::deque<std::shared_ptr<Slot>> m_waiting; // the pieces no worker has started
    std::size_t m_donePrefix = 0; // the oldest pieces of m_inOrder that are all compressed
    std::size_t m_wanted = 0;     // the done prefix the taker waits for; 0 when it does not wait
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_pieceDone;
    bool m_stopping = false;
    const CompressionSettings m_settings;
    MemoryBudget& m_budget;
    std::exception_ptr m_failure;                     // a worker's, thrown to the taker
    std::unique_ptr<DeflateWorkspace> m_ownWorkspace; // without workers
    std::vector<std::thread> m_workers;
};

} // namespace kestrova::archive
