// What only Windows can show of the platform layer: real attribute bits, creation times, sharing
// and the system's codes behind the French texts. Built and run on Windows only.

#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/FolderCopy.h"
#include "kestrova/platform/NameLookup.h"

#include "SystemFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <windows.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::Error;
using kestrova::platform::File;
using kestrova::testing::writeFile;
namespace attribute = kestrova::platform::attribute;
namespace platform = kestrova::platform;

namespace {

// Returns the string by value: a caller using c_str() on the result directly may do so only within
// the same full expression.
std::wstring wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

struct Times {
    FILETIME creation{};
    FILETIME lastWrite{};
};

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder as well as a file. When the
// open fails, both times stay zero.
Times timesOf(const QString& path) {
    Times times;
    const HANDLE file =
        ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::GetFileTime(file, &times.creation, nullptr, &times.lastWrite);
        ::CloseHandle(file);
    }
    return times;
}

// Joins the two 32-bit halves into one count of 100-nanosecond steps: high 1 and low 5 give
// 4294967301. The high half is widened before the shift, as shifting a 32-bit value by 32 is
// undefined.
quint64 ticks(const FILETIME& time) {
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Turns a thrown Error into its message. An action that throws nothing gives a null string, which
// fails a comparison with any expected text, and an exception of another type goes through to the
// test.
QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(WindowsPlatform, AttributesAreSetAndReadAsTheSystemKeepsThem) {
    QTemporaryDir dir;
    const QString file = dir.filePath(u"note.txt"_s);
    const QString folder = dir.filePath(u"Mvmtn"_s);
    writeFile(file, "x");
    QDir().mkpath(folder);

    platform::setWindowsAttributes(file,
                                   attribute::Archive | attribute::ReadOnly | attribute::Hidden);
    platform::setWindowsAttributes(folder, attribute::Hidden | attribute::NotContentIndexed);

    // The mask keeps the low byte, where these three bits lie, so that higher bits the system may
    // set on a new file do not matter.
    EXPECT_EQ(platform::windowsAttributes(file) & 0xFF,
              attribute::Archive | attribute::ReadOnly | attribute::Hidden);
    platform::setWindowsAttributes(file, attribute::Archive); // so that the folder can go
    if (kestrova::testing::underWine())
        GTEST_SKIP() << "Wine keeps no NOT_CONTENT_INDEXED attribute: only Windows shows the "
                        "folder's bits";
    // Windows keeps NOT_CONTENT_INDEXED at 0x2000, outside the low byte, hence the wider mask.
    // Directory was not passed to the setter but is expected back, as the system reports it for
    // every folder.
    EXPECT_EQ(platform::windowsAttributes(folder) & 0xFFFF,
              attribute::Directory | attribute::Hidden | attribute::NotContentIndexed);
}

TEST(WindowsPlatform, AReadOnlyFileInTheWayGivesTheCreateError) {
    if (kestrova::testing::underWine())
        GTEST_SKIP() << "Wine run as root writes read-only files: only Windows refuses them";
    QTemporaryDir dir;
    const QString path = dir.filePath(u"backup.zip"_s);
    writeFile(path, "old");
    platform::setWindowsAttributes(path, attribute::Archive | attribute::ReadOnly);

    EXPECT_EQ(messageOf([&] { File(path, File::Mode::CreateTruncate); }),
              u"Impossible de créer le fichier \"%1\". Accès refusé."_s.arg(path));
    // The open must be refused before anything is truncated, so the old content is still there.
    EXPECT_EQ(kestrova::testing::readFile(path), "old");
    platform::setWindowsAttributes(path, attribute::Archive);
}

TEST(WindowsPlatform, AFileAnotherProgramHoldsExclusivelyGivesTheSharingText) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"locked.inf"_s);
    writeFile(path, "x");
    // A share mode of 0 refuses any other open of the file for reading or writing until this
    // handle is closed.
    const HANDLE exclusive = ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);

    EXPECT_EQ(messageOf([&] { File(path, File::Mode::Read); }),
              u"Impossible d'ouvrir le fichier \"%1\". Le processus ne peut pas accéder au fichier "
              u"car ce fichier est utilisé par un autre processus."_s.arg(path));
    ::CloseHandle(exclusive);
}

TEST(WindowsPlatform, APathThroughAMissingFolderGivesThePathText) {
    QTemporaryDir dir;
    // The parent folder is what is missing here. Windows has separate codes for a missing path and
    // a missing file, and the text expected is the one for the path.
    const QString path = dir.filePath(u"missing/file.txt"_s);
    EXPECT_EQ(messageOf([&] { File(path, File::Mode::Read); }),
              u"Impossible d'ouvrir le fichier \"%1\". Le chemin d'accès spécifié est "
              u"introuvable."_s.arg(path));
}

TEST(WindowsPlatform, CopyKeepsCreationAndWriteTimesAndAttributes) {
    QTemporaryDir dir;
    const QString source = dir.filePath(u"source/file.txt"_s);
    const QString copy = dir.filePath(u"copy/file.txt"_s);
    // The write time lies years back while the creation time is that of the test run, so a copy
    // that mixed up the two would be noticed.
    writeFile(source, "data", QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7)));
    ::Sleep(20); // the copy's own creation time would differ
    platform::setWindowsAttributes(source, attribute::Archive | attribute::ReadOnly);

    EXPECT_TRUE(platform::FolderTree::list(dir.filePath(u"source"_s))
                    .copyTo(dir.filePath(u"copy"_s))
                    .empty());

    const Times original = timesOf(source);
    const Times copied = timesOf(copy);
    // Times are compared to the last tick, with no tolerance for rounding.
    EXPECT_EQ(ticks(copied.creation), ticks(original.creation));
    EXPECT_EQ(ticks(copied.lastWrite), ticks(original.lastWrite));
    EXPECT_EQ(platform::windowsAttributes(copy) & 0xFF, attribute::Archive | attribute::ReadOnly);
    // Windows refuses to delete read-only files, so both are made writable again before the
    // temporary folder is removed.
    platform::setWindowsAttributes(source, attribute::Archive);
    platform::setWindowsAttributes(copy, attribute::Archive);
}

TEST(WindowsPlatform, TheFileSystemAnswersWithTheStoredSpelling) {
    QTemporaryDir dir;
    writeFile(dir.filePath(u"Index.inf"_s), "i");
    EXPECT_EQ(platform::storedSpelling(dir.path(), u"INDEX.INF"_s), u"Index.inf"_s);
    // A Windows directory search would take *.inf as a pattern and find Index.inf; here it has to
    // count as a plain name that matches nothing.
    EXPECT_EQ(platform::storedSpelling(dir.path(), u"*.inf"_s), QString()) << "no pattern";
    EXPECT_EQ(platform::storedSpelling(dir.path(), u"absent.inf"_s), QString());
}
