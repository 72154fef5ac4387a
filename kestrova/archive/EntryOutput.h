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

// Writes the files of an extraction on a thread of its own, in the order given, while the caller
// reads and inflates the next entries: creating, filling and closing thousands of small files is
// system time that the inflating need not wait for. Memory stays bounded: the caller waits while
// the budget's bytes or tasks (an archive of many empty files or folders) wait to be written.
// Each file is written under a temporary name in its folder and renamed over its target once
// whole: a file whose entry fails, or an extraction cut short, leaves the target as it was.
class EntryOutput {
public:
    static constexpr qint64 BufferSize = 256 * 1024;

    // The name each file is written under, in its target's folder, until it is renamed: one file
    // is written at a time, so one name serves.
    static QString temporaryName();

    EntryOutput();
    // Lets the writer finish what it was given; a file whose entry was not closed is removed and
    // its target stays as it was.
    ~EntryOutput();
    EntryOutput(const EntryOutput&) = delete;
    EntryOutput& operator=(const EntryOutput&) = delete;

    // Once the writer has failed it writes nothing more, and these calls throw its failure,
    // whatever it was (a failed allocation included).

    // A buffer of size bytes (at most BufferSize) to fill and hand to write; waits while too many
    // bytes wait to be written.
    std::unique_ptr<char[]> buffer(qint64 size);
    // A folder with its parents, made in its turn among the files.
    void makeFolder(const QString& path);
    // The next file, to replace what is at path (its folder made first when createFolder is set).
    void open(const QString& path, bool createFolder);
    void write(std::unique_ptr<char[]> data, qint64 size);
    // The file is whole: its last-write time and its attribute bits, when given, are set, it is
    // closed and renamed over its target.
    void close(const QDateTime& lastWrite, std::optional<quint32> attributes);
    // Waits until all given is written. Returns the files not written, by full path: those whose
    // file could not be made or renamed over its target (a folder in the way, no permission), each
    // with its reason; their targets are as they were. Any other failure (a full disk) ends the
    // writing and is thrown.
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
    };

    void push(Task task);
    void throwIfFailed() const; // the mutex held
    void run() noexcept;
    void writeTasks();
    // Waits, the mutex held, until ready() holds or the writer fails; wakes the writer first.
    template <typename Ready> void waitFor(std::unique_lock<std::mutex>& lock, Ready ready);
    void written(Task& task) noexcept; // its bytes are written
    void perform(Task& task);
    void openFile(const QString& path, bool createFolder);
    void closeFile(const Task& task);
    void abandon() noexcept;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    qint64 m_waiting = 0;                         // bytes given to write and not yet written
    std::vector<std::unique_ptr<char[]>> m_spare; // full buffers written, for reuse; reserved
    bool m_busy = false;                          // the writer holds tasks
    bool m_writerIdle = false;                    // the writer waits for tasks
    bool m_callerWaiting = false;                 // the caller waits for the writer
    bool m_ending = false;                        // nothing more will be given
    std::exception_ptr m_failure;

    // The writer's thread alone uses these.
    std::optional<platform::File> m_out; // none while an entry is skipped
    QString m_target;                    // what m_out replaces once whole
    std::vector<SkippedEntry> m_skipped;

    std::thread m_thread; // last: started once all above is ready
};

} // namespace kestrova::archive
