#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::copyFolder;
using kestrova::platform::Error;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

TEST(FolderCopy, CopiesWholeTreeWithHiddenFilesTimesAndPermissions) {
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    const QDateTime old(QDate(2019, 3, 4), QTime(5, 6, 8));
    writeFile(src + u"/a.txt"_s, "alpha", old);
    writeFile(src + u"/.hidden"_s, "secret");
    writeFile(src + u"/sub/déjà vu.txt"_s, "accent");
    QDir().mkpath(src + u"/empty/deeper"_s);
    QFile(src + u"/a.txt"_s).setPermissions(QFile::ReadOwner | QFile::ReadGroup);

    const QString dst = dir.filePath(u"out/nested/dst"_s);
    copyFolder(src, dst);

    EXPECT_EQ(readFile(dst + u"/a.txt"_s), "alpha");
    EXPECT_EQ(readFile(dst + u"/.hidden"_s), "secret");
    EXPECT_EQ(readFile(dst + u"/sub/déjà vu.txt"_s), "accent");
    EXPECT_TRUE(QFileInfo(dst + u"/empty/deeper"_s).isDir());
    EXPECT_EQ(QFileInfo(dst + u"/a.txt"_s).lastModified(), old);
    EXPECT_EQ(QFileInfo(dst + u"/a.txt"_s).permissions() & (QFile::WriteOwner | QFile::ReadOwner),
              QFile::ReadOwner);
}

TEST(FolderCopy, OverwritesKeepsOthersAndSkipsWhatCannotBeCopied) {
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    const QString dst = dir.filePath(u"dst"_s);
    writeFile(src + u"/same.txt"_s, "new");
    writeFile(src + u"/blocked"_s, "cannot land");
    writeFile(src + u"/after.txt"_s, "still copied");
    writeFile(dst + u"/same.txt"_s, "old and longer");
    writeFile(dst + u"/only-here.txt"_s, "kept");
    QDir().mkpath(dst + u"/blocked"_s); // a folder where the file should go

    copyFolder(src, dst);

    EXPECT_EQ(readFile(dst + u"/same.txt"_s), "new");
    EXPECT_EQ(readFile(dst + u"/only-here.txt"_s), "kept");
    EXPECT_EQ(readFile(dst + u"/after.txt"_s), "still copied");
    EXPECT_TRUE(QFileInfo(dst + u"/blocked"_s).isDir());
}

TEST(FolderCopy, MissingSourceFailsWithFolderNotFound) {
    QTemporaryDir dir;
    try {
        copyFolder(dir.filePath(u"absent"_s), dir.filePath(u"dst"_s));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), u"Impossible de trouver le chemin spécifié"_s);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"dst"_s)));
}
