#pragma once

#include <QByteArray>

#include <functional>

namespace kestrova::testing {

// How a forked child ends: its exit code and the bytes it hands back.
struct ChildExit {
    int code = 0;
    QByteArray output;
};

struct ChildResult {
    int exitCode = -1; // -1 when the child did not exit by itself
    QByteArray output; // what the child handed back
};

// Runs child in a forked process and hands back how it ended (POSIX only: throws on Windows). The
// child leaves by _exit, so no destructor of the parent's objects (temporary folders) runs there;
// one that throws exits 125. Throws std::runtime_error when there is no pipe or no fork.
ChildResult runForked(const std::function<ChildExit()>& child);

// A file size limit no test reaches: a child that only keeps the test's process out of harm.
constexpr qint64 NoFileSizeLimit = qint64(1) << 40;

// Runs work in a forked child process and hands back what it returned. The child's files cannot
// grow past fileSizeLimit bytes: a write beyond fails with EFBIG, as a full disk fails a write,
// without a file system to make and mount. Exit code 0 when work returned, 1 when it threw.
// Windows forks no child: there work with NoFileSizeLimit runs in this process, and any other
// limit throws (the test skips itself first).
ChildResult runInChild(qint64 fileSizeLimit, const std::function<QByteArray()>& work);

// Runs work in a forked child process whose address space may grow by spareBytes at most beyond
// what it holds when it starts: allocations past that fail, as they do when memory runs out, and
// so do thread starts, whose stacks count. Exit code 0 when work returned, 1 when it threw.
// POSIX only: throws on Windows.
ChildResult runWithLittleMemory(qint64 spareBytes, const std::function<QByteArray()>& work);

} // namespace kestrova::testing
