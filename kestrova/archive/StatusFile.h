#pragma once

#include <QString>

namespace kestrova::archive {

// Completion codes that the host product reads from the status file.
namespace completion {
inline constexpr int WindowClosed = 0;
inline constexpr int BackupDone = 1;
inline constexpr int RestoreDone = 2;
} // namespace completion

QString statusFilePath(const QString& basedir);

// Appends the code's decimal digits to the status file, creating it when missing; the file is
// opened, written and closed here. Throws Error when it cannot be written.
void writestatus(const QString& basedir, int code);

} // namespace kestrova::archive
