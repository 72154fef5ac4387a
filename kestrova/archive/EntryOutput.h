#pragma once

#include "kestrova/archive/SkippedEntry.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrova::archive {

// Writes the files of an extraction on threads of their own, while the caller reads and inflates
// the next entries: creating, filling, closing and renaming thousands of small files is system
// time that the inflating need not wait for, and that several writers share out. Each folder
// belongs to one writer, which makes it and writes its files in the order given: a file never
// waits for its folder on another thread, and writers in different folders do not contend for
// one. Memory stays bounded: the caller waits while the budget's bytes or tasks (an archive of
// many empty files or folders) wait to be written, whatever the number of writers.
// Each file is written under a temporary name in its folder and renamed over its target once
// whole: a file whose entry fails, or an extraction cut short, leaves the target as it was.
class EntryOutput {
public:
    static constexpr qint64 BufferSize = 256 * 1024;

    // The name each file is written under, in its target's folder, until it is renamed: a folder
    // has one writer, which writes one file at a time, so one name serves.
    static QString temporaryName();

    // writers: how many threads write; by default one per usable processor, up to MaxWriters.
    explicit EntryOutput(int writers = defaultWriters());
    // Lets the writers finish what they were given; a file whose entry was not closed is removed
    // and its target stays as it was.
    ~EntryOutput();
    EntryOutput(const EntryOutput&) = delete;
    EntryOutput& operator=(const EntryOutput&) = delete;

    // Past this, more writers only contend for the file system's journal.
    static constexpr int MaxWriters = 4;
    static int defaultWriters();

    // Once a writer has failed nothing more is written, and these calls throw its failure,
    // whatever it was (a failed allocation included).

    // A buffer of size bytes (at most BufferSize) to fill and hand to write; waits while too many
    // bytes wait to be written.
    std::unique_ptr<char[]> buffer(qint64 size);
    // A folder with its parents, made in its turn among the files of that folder.
    void makeFolder(const QString& path);
    // The next file, to replace what is at path (its folder made first when createFolder is set).
    void open(const QString& path, bool createFolder);
    void write(std::unique_ptr<char[]> data, qint64 size);
    // The file is whole: its last-write time and its attribute bits, when given, are set, it is
    // closed and renamed over its target.
    void close(const QDateTime& lastWrite, std::optional<quint32> attributes);
    // Waits until all given is written. Returns the files not written, by full path and in the
    // order given: those whose file could not be made or renamed over its target (a folder in the
    // way, no permission), each with its reason; their targets are as they were. Any other
    // failure (a full disk) ends the writing and is thrown.
    std::vector<SkippedEntry> finish();

private:
    struct Task {
        enum class Kind { Folder, Open, Write, Close } kind;
        QString path{};
        bool createFolder = false;
        std::unique_ptr<char[]> data{};
        qint64 size = 0;
        QDateTime lastWrite{};
        std::optional<quint32> attributes{};
        std::size_t order = 0; // of an Open among the files given
    };

    struct Skipped {
        std::size_t order;
        SkippedEntry entry;
    };

    struct Writer {
        std::condition_variable wake;
        std::deque<Task> tasks;
        bool busy = false; // holds tasks
        bool idle = false; // waits for tasks
        // Its own thread alone uses these.
        std::optional<platform::File> out; // none while an entry is skipped
        QString target;                    // what out replaces once whole
        std::size_t order = 0;             // of the file open
        std::vector<Skipped> skipped;
        std::thread thread;
    };

    Writer& writerOf(QStringView folder);
    void push(Writer& writer, Task task);
    void throwIfFailed() const; // the mutex held
    bool allWritten() const;    // the mutex held
    void run(Writer& writer) noexcept;
    void writeTasks(Writer& writer);
    // Waits, the mutex held, until ready() holds or a writer fails; wakes the writers first.
    template <typename Ready> void waitFor(std::unique_lock<std::mutex>& lock, Ready ready);
    void written(Task& task) noexcept; // its bytes are written
    void perform(Writer& writer, Task& task);
    static void openFile(Writer& writer, const Task& task);
    static void closeFile(Writer& writer, const Task& task);
    static void abandon(Writer& writer) noexcept;

    std::mutex m_mutex;
    std::condition_variable m_callerWake;
    std::size_t m_taskCount = 0;                  // tasks given and not yet taken by a writer
    qint64 m_waiting = 0;                         // bytes given to write and not yet written
    std::vector<std::unique_ptr<char[]>> m_spare; // full buffers written, for reuse; reserved
    bool m_callerWaiting = false;                 // the caller waits for the writers
    bool m_ending = false;                        // nothing more will be given
    std::exception_ptr m_failure;

    // The caller's alone.
    Writer* m_current = nullptr; // the writer of the file being given
    std::size_t m_opened = 0;

    std::vector<std::unique_ptr<Writer>> m_writers; // last: started once all above is ready
};

} // namespace kestrova::archive
