#pragma once

#include <QString>

namespace kestrova::platform {

// Creates the folder with any missing parents; an existing folder is no error. Throws Error with
// the folder-create text when it cannot be made (a file in the way, no permission).
void createFolder(const QString& path);

} // namespace kestrova::platform
