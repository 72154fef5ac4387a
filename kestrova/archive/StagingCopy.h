#pragma once

#include "kestrova/archive/MemoryBudget.h"
#include "kestrova/platform/FolderCopy.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrova::archive {

// The copy of the data folders into the staging folder, made on its own thread while the archive
// is written from what is already there. The copy keeps its own record of what it made, in the
// order it made it, and the archive takes exactly that: nothing is listed a second time, so a
// staging folder that cannot be read back, or a file of an earlier run left there, changes nothing.
// The bytes of small files stay in memory, taken from the pipeline's budget, so that they are read
// from disk once, and are not written into the staging folder, whose folders are made all the
// same; the archive gives the bytes back once written.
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
                platform::BeforeFileCopy beforeCopy, MemoryBudget& budget, bool background = false,
                bool writeKeptFiles = false);
    // Stops the copy before its next file and waits for it.
    ~StagingCopy();
    StagingCopy(const StagingCopy&) = delete;
    StagingCopy& operator=(const StagingCopy&) = delete;

    // One step of the copy's record: a file copied whole, or a folder whose tree is copied whole
    // (every file under it came before).
    struct Made {
        std::shared_ptr<platform::CopiedFile> file; // its kept bytes stay taken from the budget
        QString folder;                             // when no file
    };
    // The copy's next step, waiting for it; nothing once the copy has ended and every step was
    // given. Throws the copy's error once the steps made before it are given.
    std::optional<Made> next();
    // Waits until the data folders are listed, or the copy has ended; throws the copy's error (a
    // data folder missing).
    void waitUntilListed();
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
    void copy(std::vector<Source> sources, bool skipMissingSources);
    void removeFolders();
    void keepLeftOut(std::vector<platform::UncopiedFile> left);
    void record(Made&& made);
    bool keep(qint64 size);
    void keptCopied(const platform::CopiedFile& file);

    const QString m_staging;
    const platform::BeforeFileCopy m_beforeCopy;
    MemoryBudget& m_budget;
    const bool m_background;
    const bool m_writeKeptFiles;
    std::mutex m_mutex;
    std::condition_variable m_changed;  // for the archive: a step made, the copy ended
    std::condition_variable m_removals; // for the copy, once ended: folders to remove
    std::deque<QString> m_toRemove;
    bool m_noMoreRemovals = false;
    std::deque<Made> m_made; // the steps not given yet, oldest first
    std::vector<platform::UncopiedFile> m_uncopied;
    bool m_listed = false;
    qint64 m_listedFiles = 0;
    qint64 m_copiedFiles = 0;
    qint64 m_copiedBytes = 0;
    bool m_ended = false;
    std::exception_ptr m_failure;
    // The kept bytes of the steps not given yet. While there are some the archive has steps to
    // take and bytes to give back, so the copy may wait for room; once there are none it may not.
    qint64 m_keptBytes = 0;
    bool m_copyWaits = false; // the copy waits for room in the budget
    // Taken for the file being copied, by the copy's thread alone: a file that fails after its
    // bytes were taken gives them back.
    qint64 m_takenForCopy = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace kestrova::archive
