#include "SecretFile.h"

#include "OwnerOnlyAccess.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::ownerOnlyAccessFault;
using kestrova::testing::readFile;
using kestrova::tools::writeOwnerOnlyFile;

namespace {

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A file as any program makes it, readable by others, is replaced by one that is the owner's
// alone; the same holds for a file that did not exist.
TEST(OwnerOnlyFile, IsTheOwnersAloneWhetherNewOrReplacingAnother) {
    const QTemporaryDir folder;
    const QString replaced = folder.filePath(u"mvcloud.lic"_s);
    kestrova::testing::writeFile(replaced, "old\n");
    QFile::setPermissions(replaced, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_NE(ownerOnlyAccessFault(replaced), QString()) << "the old file is open to others";
    const QString created = folder.filePath(u"recovery.txt"_s);

    for (const QString& path : {replaced, created}) {
        const auto failure = writeOwnerOnlyFile(path, "secret\n");
        ASSERT_FALSE(failure) << failure->english.toStdString();
        EXPECT_EQ(readFile(path), "secret\n");
        EXPECT_EQ(ownerOnlyAccessFault(path), QString()) << path.toStdString();
    }
    // No temporary file was left beside them.
    EXPECT_EQ(entriesOf(folder.path()), (QStringList{u"mvcloud.lic"_s, u"recovery.txt"_s}));
    KESTROVA_SKIP_OWNER_ONLY_PROTECTION_UNDER_WINE();
}

// A folder where the file should be: the write fails with the system's reason, and nothing is left
// of the attempt.
TEST(OwnerOnlyFile, AFailureSaysWhyAndLeavesNothingBehind) {
    const QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"mvcloud.lic"_s));
    const auto failure = writeOwnerOnlyFile(folder.filePath(u"mvcloud.lic"_s), "secret\n");
    ASSERT_NE(failure, std::nullopt);
    EXPECT_FALSE(failure->french.isEmpty());
    EXPECT_FALSE(failure->english.isEmpty());
    EXPECT_EQ(entriesOf(folder.path()), QStringList{u"mvcloud.lic"_s});
    EXPECT_TRUE(QFileInfo(folder.filePath(u"mvcloud.lic"_s)).isDir());
}

} // namespace
