#include "kestrova/archive/StagingCopy.h"

#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/FolderEntries.h"

#include <algorithm>

namespace kestrova::archive {

namespace {

// The bytes of copied files held for the archive at most: beside the compression queue's own
// bound, so that a backup's memory stays bounded whatever the tree.
constexpr qint64 MaxKeptBytes = 4 * 1024 * 1024;

// Thrown into the copy to stop it when the archive failed.
struct Stopped {};

QStringList listedOrder(const QString& folder) {
    QStringList names;
    for (const platform::FolderEntry& entry :
         platform::folderEntries(folder).value_or(std::vector<platform::FolderEntry>{}))
        names.append(entry.name);
    return names;
}

} // namespace

StagingCopy::StagingCopy(const QString& staging, std::vector<Source> sources,
                         bool skipMissingSources, platform::BeforeFileCopy beforeCopy)
    : m_staging(staging), m_beforeCopy(std::move(beforeCopy)) {
    m_toFill.insert(m_staging);
    m_thread = std::thread([this, sources = std::move(sources), skipMissingSources]() mutable {
        run(std::move(sources), skipMissingSources);
    });
}

StagingCopy::~StagingCopy() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_keptTaken.notify_one();
    m_removals.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void StagingCopy::run(std::vector<Source> sources, bool skipMissingSources) {
    try {
        platform::CopyHooks hooks;
        hooks.beforeCopy = [this](const QString& path) {
            if (m_stopping)
                throw Stopped{};
            if (m_beforeCopy)
                m_beforeCopy(path);
        };
        struct Staged {
            platform::FolderTree tree;
            QString name;
            std::vector<platform::UncopiedFile> left;
            bool copied = false;
        };
        std::vector<Staged> staged;
        for (const Source& source : sources) {
            try {
                staged.push_back({platform::FolderTree::list(source.path), source.name, {}, false});
            } catch (const platform::Error&) {
                if (skipMissingSources)
                    continue;
                // The folders before the missing one are copied first, as one after the other.
                for (Staged& folder : staged)
                    keepLeftOut(
                        std::move(folder.tree).copyTo(m_staging + u'/' + folder.name, hooks));
                throw;
            }
        }
        QStringList filledFirst;
        qint64 files = 0;
        for (const Staged& folder : staged) {
            files += folder.tree.fileCount();
            if (folder.tree.readable()) {
                platform::createFolder(m_staging + u'/' + folder.name);
                filledFirst.append(folder.name);
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            m_listedFiles = files;
        }
        filled(m_staging, filledFirst);

        hooks.keepBytes = [this](qint64 size) {
            return keep(size);
        };
        hooks.fileCopied = [this](platform::CopiedFile&& file) {
            copied(std::move(file));
        };
        hooks.folderFilled = [this](const QString& folder, const QStringList& subfolders) {
            filled(folder, subfolders);
        };
        // In the order the archive takes them, which is the staging folder's own; then those that
        // cannot be listed, which the staging folder does not hold. What was left out is told in
        // the order of the sources all the same.
        const auto copy = [&](Staged& folder) {
            folder.left = std::move(folder.tree).copyTo(m_staging + u'/' + folder.name, hooks);
            folder.copied = true;
        };
        for (const QString& name : listedOrder(m_staging)) {
            for (Staged& folder : staged) {
                if (!folder.copied && folder.name == name)
                    copy(folder);
            }
        }
        for (Staged& folder : staged) {
            if (!folder.copied)
                copy(folder);
            keepLeftOut(std::move(folder.left));
        }
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
    if (!m_failure)
        removeFolders();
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

void StagingCopy::filled(const QString& folder, const QStringList& subfolders) {
    {
        const std::lock_guard lock(m_mutex);
        m_toFill.remove(folder);
        for (const QString& name : subfolders)
            m_toFill.insert(folder + u'/' + name);
    }
    m_changed.notify_all();
}

void StagingCopy::copied(platform::CopiedFile&& file) {
    const std::lock_guard lock(m_mutex);
    if (file.bytesKept)
        m_keptBytes += file.bytes.size();
    ++m_copiedFiles;
    m_copiedBytes += file.status.size;
    const QString path = file.path;
    m_copies.insert(path, std::make_shared<platform::CopiedFile>(std::move(file)));
}

// A small file's bytes are kept when there is room. When there is none, the copy waits for the
// archive to take some, unless the archive itself waits for the copy (for a folder the copy has not
// filled yet): then the file is copied without keeping its bytes, and read again later.
bool StagingCopy::keep(qint64 size) {
    if (size > DeflateBlockSize)
        return false;
    std::unique_lock lock(m_mutex);
    if (m_keptBytes + size > MaxKeptBytes) {
        // Once full, the copy goes on when half is taken: not woken for every file taken.
        m_copyWaits = true;
        m_keptTaken.wait(
            lock, [&] { return m_keptBytes <= MaxKeptBytes / 2 || m_walkerWaits || m_stopping; });
        m_copyWaits = false;
    }
    return m_keptBytes + size <= MaxKeptBytes;
}

void StagingCopy::waitUntilFilled(const QString& folder) {
    std::unique_lock lock(m_mutex);
    if (!m_ended && m_toFill.contains(folder)) {
        m_walkerWaits = true;
        m_keptTaken.notify_one();
        m_changed.wait(lock, [&] { return m_ended || !m_toFill.contains(folder); });
        m_walkerWaits = false;
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
}

std::shared_ptr<platform::CopiedFile> StagingCopy::take(const QString& path) {
    std::shared_ptr<platform::CopiedFile> copy;
    {
        const std::lock_guard lock(m_mutex);
        copy = m_copies.take(path);
        if (!copy || !copy->bytesKept)
            return copy;
        m_keptBytes -= copy->bytes.size();
        if (!m_copyWaits || m_keptBytes > MaxKeptBytes / 2)
            return copy;
    }
    m_keptTaken.notify_one();
    return copy;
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
