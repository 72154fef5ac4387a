#pragma once

#include "kestrova/platform/File.h"
#include "kestrova/platform/FolderEntries.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What the folder copy asks of the system: one implementation per platform.

namespace kestrova::platform {

// True while anything, a symbolic link included, is at path.
bool stillThere(const QString& path);

// What copyContents made.
struct CopiedContents {
    File::Status status; // of out, as File::status would tell it now
    bool kept = false;
};

// Copies the bytes of in to out, then gives out the permissions (attributes) and times of in. When
// keep, asked with the size of in, says yes, the bytes pass through kept and stay there. Throws
// Error on failure; the caller removes what was written.
CopiedContents copyContents(File& in, File& out, const std::function<bool(qint64 size)>& keep,
                            QByteArray& kept);

} // namespace kestrova::platform
