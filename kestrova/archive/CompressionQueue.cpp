#include "kestrova/archive/CompressionQueue.h"

#include <algorithm>

namespace kestrova::archive {

CompressionQueue::CompressionQueue(int workers) {
    if (workers <= 1) {
        m_ownWorkspace = std::make_unique<DeflateWorkspace>();
        return;
    }
    m_workers.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

CompressionQueue::~CompressionQueue() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workAvailable.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

int CompressionQueue::defaultWorkers() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void CompressionQueue::push(std::unique_ptr<DeflatePiece> piece) {
    auto slot = std::make_shared<Slot>();
    slot->piece = std::move(piece);
    if (m_ownWorkspace) {
        slot->piece->run(*m_ownWorkspace);
        slot->done = true;
        m_inOrder.push_back(std::move(slot));
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_inOrder.push_back(slot);
        m_waiting.push_back(std::move(slot));
    }
    m_workAvailable.notify_one();
}

std::unique_ptr<DeflatePiece> CompressionQueue::takeOldest() {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Slot> oldest = m_inOrder.front();
    m_pieceDone.wait(lock, [&] { return oldest->done; });
    m_inOrder.pop_front();
    return std::move(oldest->piece);
}

void CompressionQueue::work() {
    DeflateWorkspace workspace;
    for (;;) {
        std::shared_ptr<Slot> slot;
        {
            std::unique_lock lock(m_mutex);
            m_workAvailable.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            slot = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        slot->piece->run(workspace);
        {
            const std::lock_guard lock(m_mutex);
            slot->done = true;
        }
        m_pieceDone.notify_all();
    }
}

} // namespace kestrova::archive
