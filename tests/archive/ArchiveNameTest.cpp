/*
 * Checks the path makezipname proposes for a new backup, using a fixed clock and a chosen locale.
 * The date and time in the name follow the locale's formats, with characters such as "/" and ":"
 * replaced.
 */
#include "kestrova/archive/ArchiveName.h"

#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::makezipname;
using kestrova::testing::localMoment;
using kestrova::testing::ScopedLocale;

namespace {

// The name proposed at 12 November 2018, 20:59:00, under the C library's locale.
void expectNameUnder(const char* localeName, const QString& fileName) {
    QTemporaryDir dir;
    const std::time_t moment = localMoment(2018, 11, 12, 20, 59, 0);
    // Must stay in scope until makezipname has returned, because the name is formatted under this
    // locale.
    ScopedLocale locale(localeName);
    ASSERT_TRUE(locale.ok()) << localeName << " is not installed";
    EXPECT_EQ(makezipname(dir.path(), [&] { return moment; }),
              dir.path() + u"/backup/"_s + fileName);
}

} // namespace

TEST(ArchiveName, FollowsTheUsersDateAndTimeFormats) {
    expectNameUnder("fr_FR.UTF-8", u"MvBcK 12-11-2018 20-59-00.zip"_s); // "/" and ":" replaced
}

TEST(ArchiveName, KeepsTheSeparatorsOfAnotherUsersFormats) {
    KESTROVA_SKIP_ON_WINDOWS("the formats are the user's locale's (French for the tests), which "
                             "no test can change for its own process");
    expectNameUnder("de_DE.UTF-8", u"MvBcK 12.11.2018 20-59-00.zip"_s); // "." stays
}

TEST(ArchiveName, ReadsTheDateBeforeTheTimeAndFindsBackupIgnoringCase) {
    ScopedLocale locale("fr_FR.UTF-8");
    ASSERT_TRUE(locale.ok());
    QTemporaryDir dir;
    // An existing "Backup" must be used as it is spelt, so the expected path contains no
    // lower-case "backup".
    QDir().mkpath(dir.filePath(u"Backup"_s));
    // The two readings lie on either side of midnight. The date comes from the first and the time
    // from the second, which gives 12-11-2018 with 00-00-00; the order of the calls is thus
    // visible in the name.
    const std::time_t readings[] = {localMoment(2018, 11, 12, 23, 59, 59),
                                    localMoment(2018, 11, 13, 0, 0, 0)};
    int call = 0;
    const QString name = makezipname(dir.path(), [&] { return readings[call++]; });
    EXPECT_EQ(name, dir.path() + u"/Backup/MvBcK 12-11-2018 00-00-00.zip"_s);
    // The clock must be read exactly twice; the array holds no third moment.
    EXPECT_EQ(call, 2);
}
