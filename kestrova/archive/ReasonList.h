#pragma once

#include <QString>

namespace kestrova::archive {

// Writes what a backup or a restore left out, lines already ended, as a UTF-8 file at path, in
// place of an earlier one. No lines removes a list of that name left by an earlier run, which would
// no longer be true. Throws platform::Error when the file cannot be written.
void writeReasonList(const QString& path, const QString& lines);

} // namespace kestrova::archive
