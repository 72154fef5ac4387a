#pragma once

#include "kestrova/archive/SkippedEntry.h"

#include <QString>

#include <vector>

namespace kestrova::archive {

// The list of what a restore left out: the restored archive's path with ".restauration.log" added.
QString restoreLogPath(const QString& archivePath);

// Lists the skipped entries one a line, with their reasons, in UTF-8 at restoreLogPath; a restore
// that skipped nothing removes a list of that name left by an earlier run. An archive on a medium
// that takes no new file (a disc) gets no list: the restore is done all the same, and its final
// text says how many files it left out.
void writeRestoreLog(const QString& archivePath, const std::vector<SkippedEntry>& skipped);

} // namespace kestrova::archive
