#pragma once

#include <QString>

namespace kestrova::platform {

// Renames the file source to destination in one step, replacing a file there: a reader finds the
// old file or the new one, never neither nor a mix. Both must be on one volume. Throws Error with
// the move text and the system's reason when it cannot (a folder in the way, no permission, on
// Windows a read-only or open destination).
void replaceFile(const QString& source, const QString& destination);

} // namespace kestrova::platform
