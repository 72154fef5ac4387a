#include "kestrova/archive/EntryOutput.h"

#include "kestrova/archive/MemoryBudget.h"
#include "kestrova/archive/TemporaryName.h"
#include "kestrova/platform/Processors.h"

#include <QFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

using platform::Error;
using platform::File;

namespace {

// A writer is woken for this many tasks at once (about a dozen small files), not for each.
constexpr std::size_t WakeBatch = 32;
constexpr std::size_t MaxSpares = budget::PipelineBytes / EntryOutput::BufferSize;
// What making, closing and renaming a file weighs in a writer's load, against the bytes of data
// it inflates: about as long as inflating this much.
constexpr qint64 FileShare = 8 * 1024;

} // namespace

QString EntryOutput::temporaryName(int writer) {
    return u"~restauration-%1"_s.arg(writer) + temporarySuffix();
}

QString EntryOutput::temporaryNames() {
    return u"~restauration*"_s + temporarySuffix();
}

int EntryOutput::defaultWriters() {
    return std::clamp(platform::usableProcessors(), 1, MaxWriters);
}

EntryOutput::EntryOutput(int writers, platform::StagedFile::Naming naming) : m_naming(naming) {
    m_spare.reserve(MaxSpares); // so that a writer keeps a spare without allocating
    m_kept.reserve(WakeBatch);
    const int count = std::max(writers, 1);
    m_writers.reserve(std::size_t(count));
    for (int n = 0; n < count; ++n)
        m_writers.push_back(std::make_unique<Writer>(n));
    for (const auto& writer : m_writers)
        writer->thread = std::thread([this, &writer = *writer] { run(writer); });
}

EntryOutput::~EntryOutput() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_failure)
            distribute(); // what was given is written, as finish would have
        m_ending = true;
    }
    for (const auto& writer : m_writers) {
        writer->wake.notify_one();
        writer->thread.join();
    }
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

void EntryOutput::open(const QString& path, const EntryShape& shape, bool inStagedFolder) {
    give({.kind = Task::Kind::Open,
          .path = path,
          .order = m_opened++,
          .shape = shape,
          .inStagedFolder = inStagedFolder});
}

void EntryOutput::write(std::unique_ptr<char[]> data, qint64 size) {
    give({.kind = Task::Kind::Write, .data = std::move(data), .size = size, .order = m_opened - 1});
}

void EntryOutput::close(const QDateTime& lastWrite, std::optional<quint32> attributes) {
    give({.kind = Task::Kind::Close,
          .lastWrite = lastWrite,
          .attributes = attributes,
          .order = m_opened - 1});
}

std::vector<SkippedEntry> EntryOutput::finish() {
    handOver();
    std::unique_lock lock(m_mutex);
    waitFor(lock, [&] { return allWritten(); });
    throwIfFailed();
    // Each writer's are in its own order; together, in the order given.
    std::vector<Skipped> all;
    for (const auto& writer : m_writers)
        all.insert(all.end(), writer->skipped.begin(), writer->skipped.end());
    std::ranges::sort(all, {}, &Skipped::order);
    std::vector<SkippedEntry> skipped;
    skipped.reserve(all.size());
    for (Skipped& one : all)
        skipped.push_back(std::move(one.entry));
    return skipped;
}

bool EntryOutput::allWritten() const {
    return std::ranges::all_of(
        m_writers, [](const auto& writer) { return writer->tasks.empty() && !writer->busy; });
}

void EntryOutput::give(Task task) {
    m_keptBytes += task.size;
    m_kept.push_back(std::move(task));
    if (m_kept.size() >= WakeBatch || m_keptBytes >= BufferSize)
        handOver();
}

void EntryOutput::handOver() {
    if (m_kept.empty())
        return;
    std::unique_lock lock(m_mutex);
    if (m_taskCount >= budget::RestoreWriterTasks)
        waitFor(lock, [&] { return m_taskCount < budget::RestoreWriterTasks / 2; });
    if (m_failure) {
        m_kept.clear(); // of files after the one that failed: none of them is written
        m_keptBytes = 0;
        std::rethrow_exception(m_failure);
    }
    distribute();
}

void EntryOutput::distribute() {
    for (Task& task : m_kept) {
        if (task.kind == Task::Kind::Open)
            m_current = std::ranges::min_element(m_writers, {}, [](const auto& writer) {
                            return writer->load;
                        })->get();
        m_waiting += task.size;
        m_current->load += task.kind == Task::Kind::Open ? FileShare : task.size;
        m_current->tasks.push_back(std::move(task));
    }
    m_taskCount += m_kept.size();
    m_kept.clear();
    m_keptBytes = 0;
    for (const auto& writer : m_writers) {
        if (writer->idle && writer->tasks.size() >= WakeBatch)
            writer->wake.notify_one();
    }
}

void EntryOutput::throwIfFailed() const {
    if (m_failure)
        std::rethrow_exception(m_failure);
}

template <typename Ready>
void EntryOutput::waitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
    m_callerWaiting = true;
    for (const auto& writer : m_writers)
        writer->wake.notify_one();
    m_callerWake.wait(lock, [&] { return m_failure || ready(); });
    m_callerWaiting = false;
}

void EntryOutput::written(Writer& writer, qint64 bytes, std::unique_ptr<char[]> buffer) noexcept {
    const std::lock_guard lock(m_mutex);
    writer.load -= bytes;
    m_waiting -= bytes;
    if (buffer && m_spare.size() < MaxSpares)
        m_spare.push_back(std::move(buffer));
    if (m_callerWaiting && m_waiting <= budget::PipelineBytes / 2)
        m_callerWake.notify_one();
}

// The files given before the one that failed are still written, as one writer alone would have
// written them; those after it are not. The failure of the earliest file is the one thrown.
void EntryOutput::fail(std::exception_ptr failure, std::size_t order) {
    if (!m_failure || order < m_failedOrder) {
        m_failure = std::move(failure);
        m_failedOrder = order;
    }
    for (const auto& writer : m_writers) {
        std::deque<Task>& tasks = writer->tasks;
        const auto later = std::ranges::find_if(
            tasks, [&](const Task& task) { return task.order > m_failedOrder; });
        for (auto task = later; task != tasks.end(); ++task)
            m_waiting -= task->size;
        m_taskCount -= std::size_t(tasks.end() - later);
        tasks.erase(later, tasks.end());
        writer->wake.notify_one();
    }
    m_callerWake.notify_one();
}

// Whatever a writer throws ends all writing and reaches the caller as its failure.
void EntryOutput::run(Writer& writer) noexcept {
    try {
        writeTasks(writer);
    } catch (...) {
        {
            const std::lock_guard lock(m_mutex);
            fail(std::current_exception(), 0);
            writer.busy = false;
        }
        abandon(writer);
    }
}

void EntryOutput::writeTasks(Writer& writer) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        writer.idle = true;
        writer.wake.wait(lock, [&] {
            return m_ending || m_failure || writer.tasks.size() >= WakeBatch ||
                   (m_callerWaiting && !writer.tasks.empty());
        });
        writer.idle = false;
        if (writer.tasks.empty())
            break; // ending, or another writer failed, and all given is done
        std::deque<Task> tasks;
        tasks.swap(writer.tasks);
        m_taskCount -= tasks.size();
        writer.busy = true;
        if (m_callerWaiting)
            m_callerWake.notify_one(); // the tasks it waits on may have room now
        lock.unlock();
        bool stopped = false; // the tasks left are those of files after a failure
        qint64 filesDone = 0; // their shares of the load, given back with the batch
        qint64 smallDone = 0; // bytes of short pieces, given back a buffer's worth at a time
        for (Task& task : tasks) {
            if (task.kind == Task::Kind::Open)
                filesDone += FileShare;
            if (!stopped && task.order > m_failedOrder.load()) {
                stopped = true;
                abandon(writer);
            }
            if (!stopped) {
                try {
                    perform(writer, task);
                } catch (...) {
                    stopped = true;
                    abandon(writer);
                    const std::lock_guard failing(m_mutex);
                    fail(std::current_exception(), task.order);
                }
            }
            if (task.size == BufferSize) {
                written(writer, task.size, std::move(task.data));
            } else if ((smallDone += task.size) >= BufferSize) {
                written(writer, smallDone, nullptr);
                smallDone = 0;
            }
            task.data.reset();
        }
        lock.lock();
        writer.load -= filesDone + smallDone;
        m_waiting -= smallDone;
        writer.busy = false;
        if (m_callerWaiting)
            m_callerWake.notify_one();
    }
    lock.unlock();
    abandon(writer); // an entry that was never closed leaves no file
}

void EntryOutput::perform(Writer& writer, Task& task) {
    switch (task.kind) {
    case Task::Kind::Open:
        openFile(writer, task);
        return;
    case Task::Kind::Write:
        writer.inflater.take(task.data.get(), task.size,
                             writer.out ? &writer.out->file() : nullptr);
        return;
    case Task::Kind::Close:
        closeFile(writer, task);
        return;
    }
}

void EntryOutput::openFile(Writer& writer, const Task& task) const {
    writer.inflater.begin(task.shape);
    try {
        writer.out.emplace(task.path, writer.temporaryName,
                           task.inStagedFolder ? platform::StagedFile::Naming::Target : m_naming);
    } catch (const Error& error) {
        // A folder that takes no new file.
        writer.skipped.push_back({task.order, {task.path, error.message()}});
    }
}

void EntryOutput::closeFile(Writer& writer, const Task& task) {
    writer.inflater.end(writer.out ? &writer.out->file() : nullptr);
    if (!writer.out)
        return;
    // Set through the open file: no path to look up again. Putting it in place changes neither.
    writer.out->file().setLastWriteTime(task.lastWrite);
    if (task.attributes)
        writer.out->file().setWindowsAttributes(*task.attributes);
    if (const std::optional<QString> reason = writer.out->putInPlace())
        writer.skipped.push_back(
            {task.order, {writer.out->target(), *reason}}); // a folder in the way, say
    writer.out.reset();
}

void EntryOutput::abandon(Writer& writer) noexcept {
    writer.out.reset();
}

} // namespace kestrova::archive
