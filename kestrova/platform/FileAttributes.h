#pragma once

#include <QDateTime>
#include <QString>

#include <QtGlobal>

namespace kestrova::platform {

// Windows file attribute bits, as stored in a ZIP entry's external attributes.
namespace attribute {
inline constexpr quint32 ReadOnly = 0x01;
inline constexpr quint32 Hidden = 0x02;
inline constexpr quint32 System = 0x04;
inline constexpr quint32 Directory = 0x10;
inline constexpr quint32 Archive = 0x20;
inline constexpr quint32 Normal = 0x80;
inline constexpr quint32 NotContentIndexed = 0x2000;
} // namespace attribute

// The attribute bits Windows would report: a file reads as archive, plus read-only when its owner
// cannot write it, plus hidden when its name starts with a dot; a folder reads as directory.
quint32 windowsAttributes(const QString& path);

// Applies attribute bits. On Linux only read-only has a counterpart (the write permission is
// removed); a folder's attributes have none.
void setWindowsAttributes(const QString& path, quint32 bits);

// Sets the last-write time; failures are ignored, as a time that cannot be kept loses no data.
void setLastWriteTime(const QString& path, const QDateTime& time);

} // namespace kestrova::platform
