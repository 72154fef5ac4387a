// A staged file takes its target's name only once put in place: until then, and when it cannot,
// the target is as it was and nothing of the staged file is left in the folder.
#include "kestrova/platform/StagedFile.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::StagedFile;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;
using Naming = StagedFile::Naming;

namespace {

const QString Temporary = u"~staged.tmp"_s;

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

class StagedFileTest : public ::testing::TestWithParam<Naming> {};

TEST_P(StagedFileTest, TakesTheTargetsNameOnlyOnceWhole) {
    // What stands at the target's name before: nothing, a file, or a file and a crash's leftover
    // at the temporary name.
    for (const bool withOld : {false, true}) {
        for (const bool withLeftover : {false, true}) {
            SCOPED_TRACE(testing::Message() << "old " << withOld << ", leftover " << withLeftover);
            QTemporaryDir dir;
            const QString target = dir.filePath(u"file.txt"_s);
            if (withOld)
                writeFile(target, "old");
            if (withLeftover)
                writeFile(dir.filePath(Temporary), "left by a crash");
            StagedFile staged(target, Temporary, GetParam());
            staged.file().write("new", 3);
            EXPECT_EQ(QFileInfo::exists(target) ? readFile(target) : "", withOld ? "old" : "");
            EXPECT_EQ(staged.putInPlace(), std::nullopt);
            EXPECT_EQ(readFile(target), "new");
            // A leftover goes when the name it holds is needed on the way; else it stays for the
            // clean-up at start.
            const QStringList names = namesIn(dir.path());
            EXPECT_TRUE(names.contains(u"file.txt"_s));
            EXPECT_LE(names.size(), withLeftover ? 2 : 1) << names.join(u", "_s).toStdString();
        }
    }
}

TEST_P(StagedFileTest, LeavesNothingWhenDroppedOrWhenAFolderIsInTheWay) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"file.txt"_s);
    writeFile(target, "old");
    {
        StagedFile staged(target, Temporary, GetParam());
        staged.file().write("cut off", 7);
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), QStringList{u"file.txt"_s});

    const QString folder = dir.filePath(u"folder"_s);
    QDir().mkpath(folder + u"/inside"_s);
    StagedFile staged(folder, Temporary, GetParam());
    staged.file().write("new", 3);
    const std::optional<QString> reason = staged.putInPlace();
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(reason->startsWith(u"Impossible de déplacer le fichier"_s))
        << reason->toStdString();
    EXPECT_TRUE(QFileInfo(folder + u"/inside"_s).isDir());
    EXPECT_EQ(namesIn(dir.path()), (QStringList{u"file.txt"_s, u"folder"_s}));
}

INSTANTIATE_TEST_SUITE_P(Namings, StagedFileTest,
                         ::testing::Values(Naming::NoneWherePossible, Naming::Temporary),
                         [](const auto& info) {
                             return info.param == Naming::Temporary ? "Temporary" : "Unnamed";
                         });

// On Linux the staged file has no name while it is written: a crash leaves nothing to clean up.
TEST(StagedFile, HasNoNameUntilPutInPlaceOnLinux) {
#ifndef __linux__
    GTEST_SKIP() << "only Linux makes files with no name";
#endif
    QTemporaryDir dir;
    const QString target = dir.filePath(u"file.txt"_s);
    StagedFile staged(target, Temporary);
    staged.file().write("new", 3);
    EXPECT_TRUE(namesIn(dir.path()).isEmpty());
    EXPECT_EQ(staged.putInPlace(), std::nullopt);
    EXPECT_EQ(namesIn(dir.path()), QStringList{u"file.txt"_s});
}

// In a folder that takes its name only once whole, the file is written under its target's name
// from the start, and goes when it is never put in place.
TEST(StagedFile, UnderTheTargetsNameGoesWhenDroppedAndStaysOncePutInPlace) {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"file.txt"_s);
    {
        StagedFile staged(target, Temporary, Naming::Target);
        staged.file().write("cut off", 7);
        EXPECT_EQ(namesIn(dir.path()), QStringList{u"file.txt"_s});
    }
    EXPECT_TRUE(namesIn(dir.path()).isEmpty());
    StagedFile staged(target, Temporary, Naming::Target);
    staged.file().write("new", 3);
    EXPECT_EQ(staged.putInPlace(), std::nullopt);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(namesIn(dir.path()), QStringList{u"file.txt"_s});
}
