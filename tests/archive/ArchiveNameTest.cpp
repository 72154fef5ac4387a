#include "kestrova/archive/ArchiveName.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::makezipname;
using kestrova::testing::localMoment;
using kestrova::testing::ScopedLocale;

TEST(ArchiveName, FollowsTheUsersDateAndTimeFormats) {
    struct Case {
        const char* locale;
        QString fileName;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", u"MvBcK 12-11-2018 20-59-00.zip"_s}, // "/" and ":" replaced
        {"de_DE.UTF-8", u"MvBcK 12.11.2018 20-59-00.zip"_s}, // "." stays
    };
    QTemporaryDir dir;
    const std::time_t moment = localMoment(2018, 11, 12, 20, 59, 0);
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        if (!locale.ok()) {
            ADD_FAILURE() << c.locale << " is not installed";
            continue;
        }
        EXPECT_EQ(makezipname(dir.path(), [&] { return moment; }),
                  dir.path() + u"/backup/"_s + c.fileName);
    }
}

TEST(ArchiveName, ReadsTheDateBeforeTheTimeAndFindsBackupIgnoringCase) {
    ScopedLocale locale("fr_FR.UTF-8");
    ASSERT_TRUE(locale.ok());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"Backup"_s));
    const std::time_t readings[] = {localMoment(2018, 11, 12, 23, 59, 59),
                                    localMoment(2018, 11, 13, 0, 0, 0)};
    int call = 0;
    const QString name = makezipname(dir.path(), [&] { return readings[call++]; });
    EXPECT_EQ(name, dir.path() + u"/Backup/MvBcK 12-11-2018 00-00-00.zip"_s);
    EXPECT_EQ(call, 2);
}
