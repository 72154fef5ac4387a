#pragma once

#include "kestrova/archive/EntryInflater.h"
#include "kestrova/archive/SkippedEntry.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/StagedFile.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrova::archive {

// Inflates and writes the files of an extraction on threads of their own, while the caller reads
// the next entries: inflating, and creating, filling, closing and renaming thousands of small
// files, is work that several writers share out. Each file goes whole to the writer with the least
// work waiting; its folder is to be made before it is given. The writers get the tasks in batches,
// so that small files cost no lock each. Memory stays bounded: the caller waits while the budget's
// bytes or tasks (an archive of many empty files) wait to be written, whatever the number of
// writers.
// Each file is staged in its folder (platform::StagedFile) and put in place over its target once
// whole: a file whose entry fails, or an extraction cut short, leaves the target as it was.
class EntryOutput {
public:
    // The most of an entry's data handed at once.
    static constexpr qint64 BufferSize = 64 * 1024;
    // Past this, more writers only contend for the file system's journal.
    static constexpr int MaxWriters = 4;

    // The name a writer's staged file has, or takes on its way, in its target's folder: a writer
    // writes one file at a time, so one name serves it.
    static QString temporaryName(int writer);
    // A wildcard pattern that every writer's name matches.
    static QString temporaryNames();

    // One writer per usable processor, up to MaxWriters.
    static int defaultWriters();
    explicit EntryOutput(
        int writers = defaultWriters(),
        platform::StagedFile::Naming naming = platform::StagedFile::Naming::NoneWherePossible);
    // Lets the writers finish what they were given; a file whose entry was not closed is removed
    // and its target stays as it was.
    ~EntryOutput();
    EntryOutput(const EntryOutput&) = delete;
    EntryOutput& operator=(const EntryOutput&) = delete;

    // Once a writer has failed nothing more is written, and these calls throw its failure,
    // whatever it was (a failed allocation included).

    // A buffer of size bytes (at most BufferSize) to fill with the entry's data and hand to write;
    // waits while too many bytes wait to be written.
    std::unique_ptr<char[]> buffer(qint64 size);
    // The next file, to replace what is at path, from an entry of that shape; written under its own
    // name when its folder is staged whole (StagedFolders), where nothing else stands.
    void open(const QString& path, const EntryShape& shape, bool inStagedFolder = false);
    // The next bytes of the entry's data, as the archive holds them.
    void write(std::unique_ptr<char[]> data, qint64 size);
    // The entry's data is all given: once it proves whole (its size and CRC-32), the file's
    // last-write time and its attribute bits, when given, are set, and it is closed and renamed
    // over its target. Data found damaged ends the writing with the reader's error.
    void close(const QDateTime& lastWrite, std::optional<quint32> attributes);
    // Waits until all given is written. Returns the files not written, by full path and in the
    // order given: those whose file could not be made or renamed over its target (a folder in the
    // way, no permission), each with its reason; their targets are as they were. Any other
    // failure (a full disk, damaged data) ends the writing and is thrown: the files given before
    // the one that failed are still written, those after it are not, but for those a writer had
    // already written.
    std::vector<SkippedEntry> finish();

private:
    struct Task {
        enum class Kind { Open, Write, Close } kind;
        QString path{};
        std::unique_ptr<char[]> data{};
        qint64 size = 0;
        QDateTime lastWrite{};
        std::optional<quint32> attributes{};
        std::size_t order = 0;       // of its file among the files given
        EntryShape shape{};          // of an Open
        bool inStagedFolder = false; // of an Open
    };

    struct Skipped {
        std::size_t order;
        SkippedEntry entry;
    };

    struct Writer {
        explicit Writer(int index)
            : index(index), temporaryName(EntryOutput::temporaryName(index)) {}
        const int index;
        const QString temporaryName; // of each file it writes
        std::condition_variable wake;
        std::deque<Task> tasks;
        qint64 load = 0;   // bytes given and not yet written, and a share for each file
        bool busy = false; // holds tasks
        bool idle = false; // waits for tasks
        // Its own thread alone uses these.
        EntryInflater inflater;
        std::optional<platform::StagedFile> out; // none while an entry is skipped
        std::vector<Skipped> skipped;
        std::thread thread;
    };

    // Keeps the task with those given since the writers last got some, and hands them all over
    // once a batch is full: one lock for many small files, not one for each task.
    void give(Task task);
    void handOver();
    // Hands the tasks kept to the writers, the mutex held: each file to the writer with least work
    // waiting.
    void distribute();
    void throwIfFailed() const; // the mutex held
    bool allWritten() const;    // the mutex held
    void run(Writer& writer) noexcept;
    void writeTasks(Writer& writer);
    // Waits, the mutex held, until ready() holds or a writer fails; wakes the writers first.
    template <typename Ready> void waitFor(std::unique_lock<std::mutex>& lock, Ready ready);
    // Bytes written and, when it was full, the buffer that held them, for reuse.
    void written(Writer& writer, qint64 bytes, std::unique_ptr<char[]> buffer) noexcept;
    // Ends the writing after the file of that order failed; the mutex held.
    void fail(std::exception_ptr failure, std::size_t order);
    void perform(Writer& writer, Task& task);
    void openFile(Writer& writer, const Task& task) const;
    static void closeFile(Writer& writer, const Task& task);
    static void abandon(Writer& writer) noexcept;

    const platform::StagedFile::Naming m_naming;
    std::mutex m_mutex;
    std::condition_variable m_callerWake;
    std::size_t m_taskCount = 0;                  // tasks given and not yet taken by a writer
    qint64 m_waiting = 0;                         // bytes given to write and not yet written
    std::vector<std::unique_ptr<char[]>> m_spare; // full buffers written, for reuse; reserved
    bool m_callerWaiting = false;                 // the caller waits for the writers
    bool m_ending = false;                        // nothing more will be given
    std::exception_ptr m_failure;
    // The order of the earliest file that failed: the writers read it as they go.
    std::atomic<std::size_t> m_failedOrder = std::numeric_limits<std::size_t>::max();

    // The caller's alone.
    std::vector<Task> m_kept; // given, not yet handed to the writers
    qint64 m_keptBytes = 0;
    std::size_t m_opened = 0;
    Writer* m_current = nullptr; // the writer of the last file handed over; the mutex held

    std::vector<std::unique_ptr<Writer>> m_writers; // last: started once all above is ready
};

} // namespace kestrova::archive
