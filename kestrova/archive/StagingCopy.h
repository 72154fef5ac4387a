#pragma once

#include "kestrova/platform/FolderCopy.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrova::archive {

// The copy of the data folders into the staging folder, made on its own thread while the archive
// is written from what is already there. A staging folder is read once the copy has filled it (its
// own files copied, its subfolders made); the bytes of small files stay in memory, within a bound,
// so that they are read from disk once.
class StagingCopy {
public:
    // Copies each source (a data folder) into the staging folder under its name, in this order.
    // A missing source ends the copy with the folder-not-found error, after those before it are
    // copied, unless missing sources are skipped.
    struct Source {
        QString path;
        QString name;
    };
    StagingCopy(const QString& staging, std::vector<Source> sources, bool skipMissingSources,
                platform::BeforeFileCopy beforeCopy);
    // Stops the copy before its next file and waits for it.
    ~StagingCopy();
    StagingCopy(const StagingCopy&) = delete;
    StagingCopy& operator=(const StagingCopy&) = delete;

    // Waits until the copy has filled folder, or until it is known never to touch it; throws the
    // copy's error.
    void waitUntilFilled(const QString& folder);
    // What the copy left in memory of the file at path (nothing for a file it did not copy); given
    // once, and its kept bytes leave the bound then.
    std::shared_ptr<platform::CopiedFile> take(const QString& path);
    // The bytes the data folders hold: extrapolated from what is copied until the copy ends.
    qint64 expectedBytes();
    // True once the copy has ended, well or not.
    bool ended();
    // Removes folder, with what it holds, once the copy has ended, on the copy's thread.
    void removeOnceCopied(const QString& folder);
    // Waits for the end of the copy and of the removals handed over; returns what the copy left
    // out; throws its error.
    std::vector<platform::UncopiedFile> finish();

private:
    void run(std::vector<Source> sources, bool skipMissingSources);
    void removeFolders();
    void keepLeftOut(std::vector<platform::UncopiedFile> left);
    void filled(const QString& folder, const QStringList& subfolders);
    void copied(platform::CopiedFile&& file);
    bool keep(qint64 size);

    const QString m_staging;
    const platform::BeforeFileCopy m_beforeCopy;
    std::mutex m_mutex;
    std::condition_variable m_changed;   // for the archive: a folder filled, the copy ended
    std::condition_variable m_keptTaken; // for the copy: kept bytes taken, or the archive waits
    std::condition_variable m_removals;  // for the copy, once ended: folders to remove
    std::deque<QString> m_toRemove;
    bool m_noMoreRemovals = false;
    QSet<QString> m_toFill; // folders the copy will fill, not filled yet
    QHash<QString, std::shared_ptr<platform::CopiedFile>> m_copies;
    std::vector<platform::UncopiedFile> m_uncopied;
    qint64 m_listedFiles = 0;
    qint64 m_copiedFiles = 0;
    qint64 m_copiedBytes = 0;
    bool m_ended = false;
    std::exception_ptr m_failure;
    qint64 m_keptBytes = 0;
    bool m_walkerWaits = false; // the archive waits for a folder: the copy must go on
    bool m_copyWaits = false;   // the copy waits for room for kept bytes
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace kestrova::archive
