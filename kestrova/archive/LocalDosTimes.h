#pragma once

#include <QDateTime>
#include <QHash>

#include <optional>

namespace kestrova::archive {

// The moments of MS-DOS dates and times read as local time, as zip::fromDosTime gives them, with
// the time-zone rules asked once per hour of the calendar instead of once per entry: the C library
// looks at the zone's file again on every question.
class LocalDosTimes {
public:
    // Invalid when the fields form no valid date and time.
    QDateTime moment(quint16 dosTime, quint16 dosDate);

private:
    // The local hour's offset from UTC in seconds; nothing when it changes within the hour.
    QHash<quint32, std::optional<int>> m_offsets; // by MS-DOS date and hour
};

} // namespace kestrova::archive
