#pragma once

#include "kestrova/platform/File.h"

#include <QString>

#include <optional>

namespace kestrova::platform {

// A lock on a file, held for as long as this object lives, which another program (or another
// object of this one) asking for it meanwhile is refused. The file is made when missing and left
// in place. Released by the system when the process ends, a crash included.
class FileLock {
public:
    // Tries once, waiting for nothing: holds() tells whether the lock was had.
    explicit FileLock(const QString& path);
    bool holds() const { return m_file.has_value(); }

private:
    std::optional<File> m_file;
};

} // namespace kestrova::platform
