/*
 * Hands the question straight to the platform layer and returns its answer unchanged.
 */
#include "kestrova/cloud/FileSize.h"

#include "kestrova/platform/FileAttributes.h"

namespace kestrova::cloud {

qint64 getfilesize(const QString& path) {
    return platform::fileSize(path);
}

} // namespace kestrova::cloud
