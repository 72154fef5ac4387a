#pragma once

#include <QByteArray>

#include <functional>

namespace kestrova::testing {

struct ChildResult {
    int exitCode = -1; // -1 when the child did not exit by itself
    QByteArray output; // what work returned
};

// Runs work in a forked child process and hands back what it returned. The child's files cannot
// grow past fileSizeLimit bytes: a write beyond fails with EFBIG, as a full disk fails a write,
// without a file system to make and mount. Exit code 0 when work returned, 1 when it threw.
ChildResult runInChild(qint64 fileSizeLimit, const std::function<QByteArray()>& work);

} // namespace kestrova::testing
