#pragma once

#include <QString>

#include <ctime>
#include <functional>

namespace kestrova::archive {

using Clock = std::function<std::time_t()>;

std::time_t systemClock();

inline constexpr QStringView BackupPrefix = u"MvBcK ";
inline constexpr QStringView SafetyCopyPrefix = u"MvSecu ";

// The path of a new archive in folder: prefix, the short date with "/" made "-", a space, the
// long time with ":" made "-", ".zip". The date is read before the time, in two readings of the
// clock.
QString archivePathIn(const QString& folder, QStringView prefix, const Clock& clock);

// The path of a new backup: archivePathIn the base folder's backup folder, with "MvBcK ".
QString makezipname(const QString& basedir, const Clock& clock = systemClock);

// The path of a new safety copy, told apart from backups by its prefix: "MvSecu " instead.
QString makesafetyname(const QString& basedir, const Clock& clock);

} // namespace kestrova::archive
