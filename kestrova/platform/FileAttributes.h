#pragma once

#include "kestrova/platform/File.h"

#include <QDateTime>
#include <QString>

#include <QtGlobal>
#include <optional>

namespace kestrova::platform {

// Windows file attribute bits, as stored in a ZIP entry's external attributes.
namespace attribute {
inline constexpr quint32 ReadOnly = 0x01;
inline constexpr quint32 Hidden = 0x02;
inline constexpr quint32 System = 0x04;
inline constexpr quint32 Directory = 0x10;
inline constexpr quint32 Archive = 0x20;
inline constexpr quint32 NotContentIndexed = 0x2000;
} // namespace attribute

// The attribute bits of what is at path, 0 when nothing is there. Windows reports its own; on
// Linux they are what Windows would report: a file reads as archive, plus read-only when its owner
// cannot write it, plus hidden when its name starts with a dot; a folder reads as directory.
quint32 windowsAttributes(const QString& path);

// Applies attribute bits; failures are ignored. Windows sets them all (folders included); on Linux
// only read-only has a counterpart (the write permission is removed) and a folder's have none.
void setWindowsAttributes(const QString& path, quint32 bits);

// The size in bytes of what exists at path (0 for a folder, as the system's directory search
// reports it), or -1 when nothing is there.
qint64 fileSize(const QString& path);

// The identity of what is at path, links followed; nothing when nothing is there.
std::optional<File::Identity> fileIdentity(const QString& path);

// Whether what is at path is itself a symbolic link or, on Windows, any reparse point (a junction,
// a mount point): a name that leads elsewhere. False when nothing is there.
bool isLinkOrJunction(const QString& path);

// Sets the last-write time; failures are ignored, as a time that cannot be kept loses no data.
void setLastWriteTime(const QString& path, const QDateTime& time);

} // namespace kestrova::platform
