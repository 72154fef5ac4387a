/*
 * Checks that writestatus adds one digit to the file transit in the given folder at each call, and
 * throws when that file cannot be written.
 */
#include "kestrova/archive/StatusFile.h"

#include "kestrova/platform/Error.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::writestatus;

TEST(StatusFile, AppendsOneDigitPerCodeWithNothingBetween) {
    QTemporaryDir dir;
    writestatus(dir.path(), 1);
    writestatus(dir.path(), 2);
    writestatus(dir.path(), 0);
    EXPECT_EQ(kestrova::testing::readFile(dir.filePath(u"transit"_s)), "120");
}

// A folder of that name stops root too, which removing write permission would not.
TEST(StatusFile, UnwritableFolderRaises) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"transit"_s)); // a folder stands where the file should be
    EXPECT_THROW(writestatus(dir.path(), 1), kestrova::platform::Error);
}
