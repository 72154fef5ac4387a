/*
 * Checks that Windows attribute bits are worked out from a file's name and permissions, and that
 * setting them acts back on those permissions. Both directions meet in the second test, where bits
 * written with setWindowsAttributes are read back with windowsAttributes.
 */
#include "kestrova/platform/FileAttributes.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace attribute = kestrova::platform::attribute;
using kestrova::platform::setWindowsAttributes;
using kestrova::platform::windowsAttributes;

TEST(FileAttributes, ReadsWindowsBitsFromNameAndPermissions) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(u"plain.txt"_s);
    const QString hidden = dir.filePath(u".hidden"_s);
    const QString readOnly = dir.filePath(u"ro.txt"_s);
    kestrova::testing::writeFile(plain, "a");
    kestrova::testing::writeFile(hidden, "b");
    kestrova::testing::writeFile(readOnly, "c");
    // Taking away the write permission is all that produces the ReadOnly bit expected below; no
    // attribute is set on this file.
    QFile(readOnly).setPermissions(QFile::ReadOwner | QFile::ReadGroup);
    QDir().mkpath(dir.filePath(u"folder"_s));

    EXPECT_EQ(windowsAttributes(plain), attribute::Archive);
    EXPECT_EQ(windowsAttributes(hidden), attribute::Archive | attribute::Hidden);
    EXPECT_EQ(windowsAttributes(readOnly), attribute::Archive | attribute::ReadOnly);
    // The comparison is exact, so a folder that also reported Archive would fail.
    EXPECT_EQ(windowsAttributes(dir.filePath(u"folder"_s)), attribute::Directory);
}

TEST(FileAttributes, ReadOnlyBitRemovesWritePermission) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.txt"_s);
    kestrova::testing::writeFile(path, "a");
    // Starts from a file proven writable, so the missing WriteOwner further down can only come
    // from the ReadOnly bit.
    setWindowsAttributes(path, attribute::Archive);
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::WriteOwner);
    setWindowsAttributes(path, attribute::Archive | attribute::ReadOnly);
    EXPECT_FALSE(QFileInfo(path).permissions() & QFile::WriteOwner);
    EXPECT_EQ(windowsAttributes(path), attribute::Archive | attribute::ReadOnly);
}
