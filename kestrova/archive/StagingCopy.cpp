#include "kestrova/archive/StagingCopy.h"

#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/ThreadPriority.h"

#include <algorithm>
#include <utility>

namespace kestrova::archive {

namespace {

// Thrown into the copy to stop it when the archive failed.
struct Stopped {};

} // namespace

StagingCopy::StagingCopy(const QString& staging, std::vector<Source> sources,
                         bool skipMissingSources, platform::BeforeFileCopy beforeCopy,
                         MemoryBudget& budget, bool background, bool writeKeptFiles)
    : m_staging(staging), m_beforeCopy(std::move(beforeCopy)), m_budget(budget),
      m_background(background), m_writeKeptFiles(writeKeptFiles) {
    m_thread = std::thread([this, sources = std::move(sources), skipMissingSources]() mutable {
        run(std::move(sources), skipMissingSources);
    });
}

StagingCopy::~StagingCopy() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_budget.stop();
    m_removals.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

// Whatever the copy throws, a failed allocation included, ends it and reaches the archive's
// thread through next or finish.
void StagingCopy::run(std::vector<Source> sources, bool skipMissingSources) {
    if (m_background)
        platform::enterBackground();
    std::exception_ptr failure;
    try {
        copy(std::move(sources), skipMissingSources);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_failure = failure;
        m_ended = true;
    }
    m_changed.notify_all();
    if (failure)
        return;
    try {
        removeFolders();
    } catch (...) {
        // The folders left go with the staging folder at the end of the backup.
    }
}

void StagingCopy::copy(std::vector<Source> sources, bool skipMissingSources) {
    platform::CopyHooks hooks;
    hooks.beforeCopy = [this](const QString& path) {
        if (m_stopping)
            throw Stopped{};
        if (m_beforeCopy)
            m_beforeCopy(path);
    };
    std::vector<std::pair<platform::FolderTree, QString>> staged;
    for (const Source& source : sources) {
        try {
            staged.emplace_back(platform::FolderTree::list(source.path), source.name);
        } catch (const platform::Error&) {
            if (skipMissingSources)
                continue;
            // The folders before the missing one are copied first, as one after the other.
            for (auto& [tree, name] : staged)
                keepLeftOut(std::move(tree).copyTo(m_staging + u'/' + name, hooks));
            throw;
        }
    }
    qint64 files = 0;
    for (const auto& folder : staged)
        files += folder.first.fileCount();
    {
        const std::lock_guard lock(m_mutex);
        m_listedFiles = files;
        m_listed = true;
    }
    m_changed.notify_all();
    hooks.keepBytes = [this](qint64 size) {
        return keep(size);
    };
    hooks.writeKeptFiles = m_writeKeptFiles;
    hooks.fileCopied = [this](platform::CopiedFile&& file) {
        keptCopied(file);
        record({std::make_shared<platform::CopiedFile>(std::move(file)), {}});
    };
    hooks.folderCopied = [this](const QString& folder) {
        record({nullptr, folder});
    };
    for (auto& [tree, name] : staged)
        keepLeftOut(std::move(tree).copyTo(m_staging + u'/' + name, hooks));
    m_budget.give(std::exchange(m_takenForCopy, 0));
}

// Removes the folders handed over until told there are no more; the archive's thread helps at the
// end. Not before the copy has ended: a file system may spend long finding room for new files
// among those just removed.
void StagingCopy::removeFolders() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_removals.wait(lock,
                        [&] { return !m_toRemove.empty() || m_noMoreRemovals || m_stopping; });
        if (m_stopping || m_toRemove.empty())
            return;
        const QString folder = m_toRemove.front();
        m_toRemove.pop_front();
        lock.unlock();
        platform::deleteFolder(folder);
        lock.lock();
    }
}

void StagingCopy::removeOnceCopied(const QString& folder) {
    {
        const std::lock_guard lock(m_mutex);
        m_toRemove.push_back(folder);
    }
    m_removals.notify_one();
}

void StagingCopy::keepLeftOut(std::vector<platform::UncopiedFile> left) {
    const std::lock_guard lock(m_mutex);
    m_uncopied.insert(m_uncopied.end(), left.begin(), left.end());
}

void StagingCopy::record(Made&& made) {
    {
        const std::lock_guard lock(m_mutex);
        if (made.file) {
            if (made.file->bytesKept)
                m_keptBytes += made.file->bytes.size();
            ++m_copiedFiles;
            m_copiedBytes += made.file->status.size;
        }
        m_made.push_back(std::move(made));
    }
    m_changed.notify_all();
}

// A small file's bytes are kept when the budget has room; when it has none, the copy waits for the
// archive to give some back, which it does while it has kept steps to take. Once it has none, it
// may itself wait for the copy's next step: the copy then keeps the file all the same, one file
// past the bound at most.
bool StagingCopy::keep(qint64 size) {
    m_budget.give(std::exchange(m_takenForCopy, 0)); // the file before failed once kept
    if (size > DeflateBlockSize)
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_copyWaits = true;
    }
    const bool kept = m_budget.takeWhenHalfFree(size, [&] {
        const std::lock_guard lock(m_mutex);
        return m_keptBytes == 0 || m_stopping;
    });
    if (kept)
        m_takenForCopy = size;
    const std::lock_guard lock(m_mutex);
    m_copyWaits = false;
    return kept;
}

// The budget holds what was kept: a file that grew or shrank since its size was asked is counted
// as read.
void StagingCopy::keptCopied(const platform::CopiedFile& file) {
    const qint64 taken = std::exchange(m_takenForCopy, 0);
    if (!file.bytesKept)
        m_budget.give(taken);
    else if (file.bytes.size() > taken)
        m_budget.take(file.bytes.size() - taken);
    else
        m_budget.give(taken - file.bytes.size());
}

std::optional<StagingCopy::Made> StagingCopy::next() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_made.empty() || m_ended; });
    if (m_failure)
        std::rethrow_exception(m_failure);
    if (m_made.empty())
        return std::nullopt;
    Made made = std::move(m_made.front());
    m_made.pop_front();
    if (!made.file || !made.file->bytesKept)
        return made;
    m_keptBytes -= made.file->bytes.size();
    if (m_copyWaits && m_keptBytes == 0) {
        lock.unlock();
        m_budget.wake();
    }
    return made;
}

void StagingCopy::waitUntilListed() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_listed || m_ended; });
    if (m_failure)
        std::rethrow_exception(m_failure);
}

qint64 StagingCopy::expectedBytes() {
    const std::lock_guard lock(m_mutex);
    if (m_ended || m_copiedFiles == 0)
        return m_copiedBytes;
    return std::max(m_copiedBytes,
                    qint64(double(m_copiedBytes) / double(m_copiedFiles) * double(m_listedFiles)));
}

bool StagingCopy::ended() {
    const std::lock_guard lock(m_mutex);
    return m_ended;
}

std::vector<platform::UncopiedFile> StagingCopy::finish() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_ended; });
    m_noMoreRemovals = true;
    m_removals.notify_one();
    // The last folders are removed by both threads.
    while (!m_failure && !m_toRemove.empty()) {
        const QString folder = m_toRemove.front();
        m_toRemove.pop_front();
        lock.unlock();
        platform::deleteFolder(folder);
        lock.lock();
    }
    lock.unlock();
    if (m_thread.joinable())
        m_thread.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::move(m_uncopied);
}

} // namespace kestrova::archive
