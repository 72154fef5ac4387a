#pragma once

#include <QString>

namespace kestrova::platform {

// Moves the file source to destination, which must not exist yet (as the system's move demands).
// Throws Error with the move text and the system's reason when it cannot.
void moveFile(const QString& source, const QString& destination);

// Moves the folder source, with all it holds, to destination on the same volume, which must not
// exist yet. Throws Error with the move text and the system's reason when it cannot (on Windows
// also while another program holds something in it).
void moveFolder(const QString& source, const QString& destination);

} // namespace kestrova::platform
