#pragma once

#include <QString>

namespace kestrova::platform {

// Creates the folder with any missing parents; an existing folder is no error. Throws Error with
// the folder-create text when it cannot be made (a file in the way, no permission).
void createFolder(const QString& path);

// As createFolder, for a folder its caller has just found missing: made without asking first
// whether it is there, as a restore into a new tree asks for thousands.
void createMissingFolder(const QString& path);

} // namespace kestrova::platform
