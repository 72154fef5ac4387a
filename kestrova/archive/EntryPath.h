#pragma once

#include "kestrova/platform/File.h"

#include <QString>

#include <optional>

namespace kestrova::archive {

// The entry name as a path relative to the target folder, "/" between its parts, or nothing when
// it would name something outside the folder (absolute, a drive, ".." climbing out), the folder
// itself, or a part that Windows reads as something else. "\" separates as "/" does, since
// Windows reads both.
std::optional<QString> containedPath(const QString& name);

// A part of a path that Windows would not take as a file of that name: one holding ":" (a stream
// or a drive) or a control character, a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9, with or without an extension, in any letter case), or one ending with a dot or a space
// (which Windows drops). Skipped on every platform, so an archive restores alike everywhere.
bool windowsReadsAsSomethingElse(QStringView part);

// One existing file, recognised under any path that leads to it (symbolic links, "..", hard
// links) and through any open handle of it. A path that names nothing is never it.
class SameFile {
public:
    explicit SameFile(const QString& path);
    explicit SameFile(const platform::File& open);
    bool isAt(const QString& path) const;
    bool is(const platform::File::Identity& identity) const;

private:
    std::optional<platform::File::Identity> m_identity;
};

} // namespace kestrova::archive
