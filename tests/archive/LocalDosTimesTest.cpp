#include "kestrova/archive/LocalDosTimes.h"

#include "kestrova/archive/ZipFormat.h"

#include "PosixCalls.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {

// Puts the process in a zone with daylight saving time while it lives.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (qEnvironmentVariableIsSet("TZ"))
            m_saved = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone() {
        if (m_saved)
            qputenv("TZ", *m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<QByteArray> m_saved;
};

quint16 dosDate(int year, int month, int day) {
    return quint16(((year - 1980) << 9) | (month << 5) | day);
}

quint16 dosTime(int hour, int minute, int twoSeconds) {
    return quint16((hour << 11) | (minute << 5) | twoSeconds);
}

// The same moment, or the same invalid time, as the conversion that asks the rules every time.
::testing::AssertionResult agrees(kestrova::archive::LocalDosTimes& times, quint16 time,
                                  quint16 date) {
    const QDateTime expected = kestrova::archive::zip::fromDosTime(time, date);
    const QDateTime got = times.moment(time, date);
    if (expected.isValid() != got.isValid() ||
        (expected.isValid() && expected.toMSecsSinceEpoch() != got.toMSecsSinceEpoch()))
        return ::testing::AssertionFailure()
               << "date " << date << " time " << time << ": expected "
               << expected.toString(Qt::ISODate).toStdString() << ", got "
               << got.toUTC().toString(Qt::ISODate).toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// Each minute of the days the clocks change, asked twice (the second time from what was kept).
void expectAgreementOnEveryMinute(std::initializer_list<quint16> dates) {
    kestrova::archive::LocalDosTimes times;
    for (const quint16 date : dates) {
        for (int round = 0; round < 2; ++round) {
            for (int minute = 0; minute < 24 * 60; ++minute) {
                EXPECT_TRUE(agrees(times, dosTime(minute / 60, minute % 60, 0), date));
                EXPECT_TRUE(agrees(times, dosTime(minute / 60, minute % 60, 29), date));
            }
        }
    }
}

// Windows takes the zone from the system, never from TZ: a test cannot give its process one.
constexpr const char* ZoneIsTheSystems = "the time zone is the system's, and TZ sets none there";

// Paris moves its clocks by an hour, at 02:00 in March and at 03:00 in October.
TEST(LocalDosTimes, AgreesWithTheZoneRulesWhenClocksMoveByAnHour) {
    KESTROVA_SKIP_ON_WINDOWS(ZoneIsTheSystems);
    const TimeZone paris("Europe/Paris");
    ASSERT_EQ(
        kestrova::archive::zip::fromDosTime(dosTime(12, 0, 0), dosDate(2024, 7, 1)).offsetFromUtc(),
        7200);
    expectAgreementOnEveryMinute({dosDate(2024, 3, 31), dosDate(2024, 10, 27)});
}

// Lord Howe Island moves them by half an hour, so the hour of the change holds two offsets.
TEST(LocalDosTimes, AgreesWithTheZoneRulesWhenClocksMoveByHalfAnHour) {
    KESTROVA_SKIP_ON_WINDOWS(ZoneIsTheSystems);
    const TimeZone lordHowe("Australia/Lord_Howe");
    ASSERT_EQ(
        kestrova::archive::zip::fromDosTime(dosTime(12, 0, 0), dosDate(2024, 1, 1)).offsetFromUtc(),
        11 * 3600);
    expectAgreementOnEveryMinute({dosDate(2024, 4, 7), dosDate(2024, 10, 6)});
}

TEST(LocalDosTimes, InvalidFieldsGiveNoMoment) {
    const TimeZone paris("Europe/Paris");
    kestrova::archive::LocalDosTimes times;
    const struct {
        quint16 time;
        quint16 date;
    } cases[] = {
        {dosTime(0, 0, 0), dosDate(1980, 1, 1)},      // the first moment MS-DOS has
        {dosTime(23, 59, 29), dosDate(2107, 12, 31)}, // and the last
        {dosTime(12, 0, 0), dosDate(2024, 2, 29)},
        {dosTime(12, 0, 0), dosDate(2023, 2, 29)},                  // no such day
        {dosTime(12, 0, 0), quint16(dosDate(2024, 1, 1) & ~0x1E0)}, // month 0
        {dosTime(24, 0, 0), dosDate(2024, 1, 1)},
        {dosTime(12, 60, 0), dosDate(2024, 1, 1)},
        {dosTime(12, 0, 30), dosDate(2024, 1, 1)}, // second 60
        {0, 0},                                    // day 0 of month 0
    };
    for (const auto& c : cases)
        EXPECT_TRUE(agrees(times, c.time, c.date));
    EXPECT_FALSE(times.moment(0, 0).isValid());
    EXPECT_TRUE(times.moment(dosTime(12, 0, 0), dosDate(2024, 2, 29)).isValid());
}
