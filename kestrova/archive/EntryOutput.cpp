#include "kestrova/archive/EntryOutput.h"

#include "kestrova/archive/MemoryBudget.h"
#include "kestrova/archive/TemporaryName.h"
#include "kestrova/platform/Durability.h"
#include "kestrova/platform/FileReplace.h"
#include "kestrova/platform/FolderCreate.h"

#include <QFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

using platform::Error;
using platform::File;

namespace {

// The writer is woken for this many tasks at once (about a dozen small files), not for each.
constexpr std::size_t WakeBatch = 32;
constexpr std::size_t MaxSpares = budget::PipelineBytes / EntryOutput::BufferSize;

} // namespace

QString EntryOutput::temporaryName() {
    return u"~restauration"_s + temporarySuffix();
}

EntryOutput::EntryOutput() {
    m_spare.reserve(MaxSpares); // so that the writer keeps a spare without allocating
    m_thread = std::thread([this] { run(); });
}

EntryOutput::~EntryOutput() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::unique_ptr<char[]> EntryOutput::buffer(qint64 size) {
    std::unique_lock lock(m_mutex);
    if (m_waiting >= budget::PipelineBytes)
        waitFor(lock, [&] { return m_waiting <= budget::PipelineBytes / 2; });
    throwIfFailed();
    // Full buffers come back for reuse: fresh ones would cost the system a page fault per page.
    if (size == BufferSize && !m_spare.empty()) {
        std::unique_ptr<char[]> spare = std::move(m_spare.back());
        m_spare.pop_back();
        return spare;
    }
    lock.unlock();
    return std::make_unique_for_overwrite<char[]>(size_t(size));
}

void EntryOutput::makeFolder(const QString& path) {
    push({.kind = Task::Kind::Folder, .path = path});
}

void EntryOutput::open(const QString& path, bool createFolder) {
    push({.kind = Task::Kind::Open, .path = path, .createFolder = createFolder});
}

void EntryOutput::write(std::unique_ptr<char[]> data, qint64 size) {
    push({.kind = Task::Kind::Write, .data = std::move(data), .size = size});
}

void EntryOutput::close(const QDateTime& lastWrite, std::optional<quint32> attributes) {
    push({.kind = Task::Kind::Close, .lastWrite = lastWrite, .attributes = attributes});
}

std::vector<SkippedEntry> EntryOutput::finish() {
    std::unique_lock lock(m_mutex);
    waitFor(lock, [&] { return m_tasks.empty() && !m_busy; });
    throwIfFailed();
    return m_skipped;
}

void EntryOutput::push(Task task) {
    std::unique_lock lock(m_mutex);
    if (m_tasks.size() >= budget::RestoreWriterTasks)
        waitFor(lock, [&] { return m_tasks.size() < budget::RestoreWriterTasks / 2; });
    throwIfFailed();
    m_waiting += task.size;
    m_tasks.push_back(std::move(task));
    if (m_writerIdle && m_tasks.size() >= WakeBatch)
        m_changed.notify_all();
}

void EntryOutput::throwIfFailed() const {
    if (m_failure)
        std::rethrow_exception(m_failure);
}

template <typename Ready>
void EntryOutput::waitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
    m_callerWaiting = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_failure || ready(); });
    m_callerWaiting = false;
}

void EntryOutput::written(Task& task) noexcept {
    if (task.size == 0)
        return;
    const std::lock_guard lock(m_mutex);
    m_waiting -= task.size;
    if (task.size == BufferSize && m_spare.size() < MaxSpares)
        m_spare.push_back(std::move(task.data));
    if (m_callerWaiting && m_waiting <= budget::PipelineBytes / 2)
        m_changed.notify_all();
}

// Whatever the writer throws ends the writing and reaches the caller as its failure.
void EntryOutput::run() noexcept {
    try {
        writeTasks();
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_tasks.clear();
            m_busy = false;
        }
        m_changed.notify_all();
        abandon();
    }
}

void EntryOutput::writeTasks() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_writerIdle = true;
        m_changed.wait(lock, [&] {
            return m_ending || m_tasks.size() >= WakeBatch || (m_callerWaiting && !m_tasks.empty());
        });
        m_writerIdle = false;
        if (m_tasks.empty())
            break; // ending, and all given is done
        std::deque<Task> tasks;
        tasks.swap(m_tasks);
        m_busy = true;
        lock.unlock();
        std::exception_ptr failure;
        for (Task& task : tasks) {
            if (!failure) {
                try {
                    perform(task);
                } catch (...) {
                    failure = std::current_exception();
                    abandon();
                }
            }
            written(task);
            task.data.reset();
        }
        lock.lock();
        m_busy = false;
        if (failure && !m_failure)
            m_failure = failure;
        if (m_failure)
            m_tasks.clear(); // nothing more is written after a failure
        if (m_callerWaiting)
            m_changed.notify_all();
    }
    lock.unlock();
    abandon(); // an entry that was never closed leaves no file
}

void EntryOutput::perform(Task& task) {
    switch (task.kind) {
    case Task::Kind::Folder:
        platform::createFolder(task.path);
        return;
    case Task::Kind::Open:
        openFile(task.path, task.createFolder);
        return;
    case Task::Kind::Write:
        if (m_out)
            m_out->write(task.data.get(), task.size);
        return;
    case Task::Kind::Close:
        closeFile(task);
        return;
    }
}

void EntryOutput::openFile(const QString& path, bool createFolder) {
    if (createFolder)
        platform::createFolder(path.left(path.lastIndexOf(u'/')));
    m_target = path;
    try {
        m_out.emplace(path.left(path.lastIndexOf(u'/') + 1) + temporaryName(),
                      File::Mode::CreateTruncate);
    } catch (const Error& error) {
        m_skipped.push_back({path, error.message()}); // a folder that takes no new file
    }
}

void EntryOutput::closeFile(const Task& task) {
    if (!m_out)
        return;
    // Set through the open file: no path to look up again. Closing changes neither.
    m_out->setLastWriteTime(task.lastWrite);
    if (task.attributes)
        m_out->setWindowsAttributes(*task.attributes);
    platform::flushBeforeRename(*m_out);
    m_out->close();
    const QString written = m_out->path();
    m_out.reset();
    try {
        platform::replaceFile(written, m_target);
    } catch (const Error& error) {
        QFile::remove(written);
        m_skipped.push_back({m_target, error.message()}); // a folder in the way, say
    }
}

void EntryOutput::abandon() noexcept {
    if (!m_out)
        return;
    try {
        const QString path = m_out->path();
        try {
            m_out->close();
        } catch (const Error&) {
            // The file goes anyway.
        }
        m_out.reset();
        QFile::remove(path);
    } catch (...) {
        m_out.reset(); // no memory left to name it: the file stays, cut off
    }
}

} // namespace kestrova::archive
