#pragma once

#include <QString>

#include <ctime>
#include <functional>

namespace kestrova::archive {

using Clock = std::function<std::time_t()>;

std::time_t systemClock();

// The path of a new archive: the base folder's backup folder, "MvBcK ", the short date with "/"
// made "-", a space, the long time with ":" made "-", ".zip". The date is read before the time, in
// two readings of the clock.
QString makezipname(const QString& basedir, const Clock& clock = systemClock);

} // namespace kestrova::archive
