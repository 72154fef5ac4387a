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

// Copies the bytes of in to out, made at destination, then gives out the permissions (attributes)
// and times of in. When keep, asked with the size of in, says yes, the bytes pass through kept and
// stay there; then, unless writeKept, out is not made and the status is the one a copy would have.
// Throws Error on failure; the caller removes out when it was made.
CopiedContents copyContents(File& in, const QString& destination, std::optional<File>& out,
                            const std::function<bool(qint64 size)>& keep, bool writeKept,
                            QByteArray& kept);

} // namespace kestrova::platform
