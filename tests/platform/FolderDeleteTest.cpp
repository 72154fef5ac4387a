/*
 * Builds small trees inside a temporary folder, runs deleteFolder on them and looks at what is
 * left on disk.
 */
#include "kestrova/platform/FolderDelete.h"

#include "SystemFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::deleteFolder;
using kestrova::testing::writeFile;

TEST(FolderDelete, DeletesNestedTreeWithHiddenAndReadOnlyItems) {
    QTemporaryDir dir;
    const QString root = dir.filePath(u"tempdata"_s);
    writeFile(root + u"/Logs/.hidden"_s, "x");
    writeFile(root + u"/Patients/Cat0/Cmt/note.txt"_s, "y");
    QFile(root + u"/Patients/Cat0/Cmt/note.txt"_s).setPermissions(QFile::ReadOwner);
    // On POSIX systems an ordinary user cannot remove an entry from a folder without write
    // permission on that folder, so deleteFolder has to get past the mode of Cmt as well as that
    // of note.txt.
    QFile(root + u"/Patients/Cat0/Cmt"_s).setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    deleteFolder(root);

    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(FolderDelete, RemovesLinksWithoutFollowingThem) {
    if (!kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    QTemporaryDir dir;
    writeFile(dir.filePath(u"outside/keep.txt"_s), "precious");
    const QString root = dir.filePath(u"tempdata"_s);
    QDir().mkpath(root);
    ASSERT_TRUE(kestrova::testing::makeSymbolicLink(dir.filePath(u"outside"_s), root + u"/link"_s));

    deleteFolder(root);

    EXPECT_FALSE(QFileInfo::exists(root));
    // A deletion that walked through the link would take keep.txt with it.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"outside/keep.txt"_s)));
}

TEST(FolderDelete, MissingFolderIsNoError) {
    QTemporaryDir dir;
    EXPECT_NO_THROW(deleteFolder(dir.filePath(u"absent"_s)));
}
