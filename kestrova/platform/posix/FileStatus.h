#pragma once

#include "kestrova/platform/File.h"

#include <sys/stat.h>

namespace kestrova::platform {

// What File::status tells of a file, from what the system said of it.
File::Status statusOf(const struct stat& info, const QString& path);

} // namespace kestrova::platform
