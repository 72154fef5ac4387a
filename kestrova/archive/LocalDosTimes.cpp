#include "kestrova/archive/LocalDosTimes.h"

#include "kestrova/archive/ZipFormat.h"

namespace kestrova::archive {

namespace {

constexpr qint64 JulianDayOf1970 = 2440588;
constexpr qint64 MsecsPerDay = 86400000;

// Asks for the first and the last time an MS-DOS time can give in the hour (seconds count in
// twos); an hour that a change of offset skips or cuts is answered time by time.
std::optional<int> offsetThroughout(const QDate& date, int hour) {
    const QTime firstTime(hour, 0, 0);
    const QTime lastTime(hour, 59, 58);
    const QDateTime first(date, firstTime, Qt::LocalTime);
    const QDateTime last(date, lastTime, Qt::LocalTime);
    if (!first.isValid() || !last.isValid() || first.time() != firstTime ||
        last.time() != lastTime || first.offsetFromUtc() != last.offsetFromUtc())
        return std::nullopt;
    return first.offsetFromUtc();
}

} // namespace

QDateTime LocalDosTimes::moment(quint16 dosTime, quint16 dosDate) {
    QDate date;
    QTime time;
    if (!zip::fromDosFields(dosTime, dosDate, date, time))
        return {};
    const int hour = time.hour();
    const quint32 key = (quint32(dosDate) << 5) | quint32(hour);
    auto offset = m_offsets.constFind(key);
    if (offset == m_offsets.constEnd())
        offset = m_offsets.insert(key, offsetThroughout(date, hour));
    if (!*offset)
        return zip::fromDosTime(dosTime, dosDate);
    const qint64 wallClock =
        (date.toJulianDay() - JulianDayOf1970) * MsecsPerDay + qint64(time.msecsSinceStartOfDay());
    return QDateTime::fromMSecsSinceEpoch(wallClock - qint64(**offset) * 1000, Qt::UTC);
}

} // namespace kestrova::archive
