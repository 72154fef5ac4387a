#pragma once

#include <QDateTime>

#include <array>
#include <sys/stat.h>
#include <time.h>

namespace kestrova::platform::posix {

// The two times utimensat and futimens take: the last access left as it is, the last write at
// time (a valid one).
inline std::array<timespec, 2> lastWriteOnly(const QDateTime& time) {
    const qint64 msecs = time.toMSecsSinceEpoch();
    std::array<timespec, 2> times{};
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(msecs / 1000);
    times[1].tv_nsec = long(msecs % 1000) * 1000000L;
    return times;
}

} // namespace kestrova::platform::posix
