/*
 * Checks that getfilesize gives the byte count of a file and -1 for a path that does not exist,
 * even when its parent folder is missing.
 */
#include "kestrova/cloud/FileSize.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::getfilesize;

TEST(FileSize, SizeOfWhatIsThereOrMinusOne) {
    QTemporaryDir dir;
    kestrova::testing::writeFile(dir.filePath(u"three"_s), "abc");
    kestrova::testing::writeFile(dir.filePath(u"empty"_s), {});
    QDir(dir.path()).mkdir(u"folder"_s);
    EXPECT_EQ(getfilesize(dir.filePath(u"three"_s)), 3);
    EXPECT_EQ(getfilesize(dir.filePath(u"empty"_s)), 0);
    // A folder gives 0 just like an empty file, so only -1 means absent.
    EXPECT_EQ(getfilesize(dir.filePath(u"folder"_s)), 0);
    EXPECT_EQ(getfilesize(dir.filePath(u"missing"_s)), -1);
    EXPECT_EQ(getfilesize(dir.filePath(u"missing/three"_s)), -1);
}
