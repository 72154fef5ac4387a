// The services a durable placement stands on: a rename that replaces, a lock between instances,
// the free space of a volume.
#include "kestrova/platform/FileReplace.h"
#include "kestrova/platform/Durability.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/FileLock.h"
#include "kestrova/platform/FreeSpace.h"

#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

TEST(FileReplace, ReplacesAnExistingFileAndRefusesAFolderInTheWay) {
    QTemporaryDir dir;
    const QString source = dir.filePath(u"new.tmp"_s);
    const QString target = dir.filePath(u"file.txt"_s);
    writeFile(source, "new");
    writeFile(target, "old");
    kestrova::platform::replaceFile(source, target);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(QFileInfo::exists(source));

    // The first replacement consumed the source, so it is written again with a content of its own.
    writeFile(source, "newer");
    // The folder holds another one, so the last check can tell that its contents survived the
    // refused replacement.
    QDir().mkpath(dir.filePath(u"folder/inside"_s));
    try {
        kestrova::platform::replaceFile(source, dir.filePath(u"folder"_s));
        FAIL() << "replaced a folder";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_TRUE(error.message().startsWith(u"Impossible de déplacer le fichier"_s));
    }
    EXPECT_EQ(readFile(source), "newer");
    EXPECT_TRUE(QFileInfo(dir.filePath(u"folder/inside"_s)).isDir());
}

TEST(FileLock, IsRefusedToASecondHolderUntilTheFirstLetsGo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kestrova.lock"_s);
    {
        // Both holders live in this one process, so the lock has to exclude by open file and not
        // by process: a POSIX fcntl record lock would be granted the second time. The second
        // holder is a temporary, gone at the end of its statement.
        const kestrova::platform::FileLock first(path);
        EXPECT_TRUE(first.holds());
        EXPECT_FALSE(kestrova::platform::FileLock(path).holds());
    }
    EXPECT_TRUE(kestrova::platform::FileLock(path).holds());
    // A lock file that cannot be created, its folder being absent, shows as a lock not held; no
    // exception is expected.
    EXPECT_FALSE(kestrova::platform::FileLock(dir.filePath(u"missing/kestrova.lock"_s)).holds());
}

TEST(FreeSpace, IsKnownForAnExistingFolderOnly) {
    QTemporaryDir dir;
    EXPECT_GT(kestrova::platform::freeBytes(dir.path()), 0);
    // Unknown is -1 and not 0, which would read as a full volume.
    EXPECT_EQ(kestrova::platform::freeBytes(dir.filePath(u"missing"_s)), -1);
}

TEST(Durability, FlushesAFolderAndItsFileSystem) {
    QTemporaryDir dir;
    // Shows only that the calls succeed on an existing folder; a test cannot see whether the data
    // reached the disk.
    EXPECT_NO_THROW(kestrova::platform::flushFolder(dir.path()));
    EXPECT_NO_THROW(kestrova::platform::flushFileSystemOf(dir.path()));
}

TEST(Durability, AFolderThatIsNotThereCannotBeFlushed) {
    KESTROVA_SKIP_ON_WINDOWS("its file systems journal names themselves: nothing is asked of one");
    QTemporaryDir dir;
    EXPECT_THROW(kestrova::platform::flushFolder(dir.filePath(u"missing"_s)),
                 kestrova::platform::Error);
}
