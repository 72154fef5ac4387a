/*
 * Checks the copy of a folder tree, which goes in two steps: the source is listed, then copyTo
 * writes what was listed and returns the items it left out, with their path and cause. Hooks let a
 * test change a file between the listing and its copy, receive the copied files with status and
 * bytes, and hear of finished folders. Two kinds of failure are kept apart: an item that cannot be
 * copied is reported and the rest goes on, while a missing source or a destination folder that
 * cannot be made throws an Error.
 */
#include "kestrova/platform/FolderCopy.h"

#include "kestrova/platform/Error.h"

#include "ChildProcess.h"
#include "PosixCalls.h"
#include "SystemFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::Error;
using kestrova::platform::UncopiedFile;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// Lists and copies in one call, so what a test puts in the source beforehand is in the listing,
// and what beforeCopy changes comes after it. Without that argument the hook stays empty.
std::vector<UncopiedFile> copyFolder(const QString& source, const QString& destination,
                                     const kestrova::platform::BeforeFileCopy& beforeCopy = {}) {
    kestrova::platform::CopyHooks hooks;
    hooks.beforeCopy = beforeCopy;
    return kestrova::platform::FolderTree::list(source).copyTo(destination, hooks);
}

} // namespace

TEST(FolderCopy, CopiesWholeTreeWithHiddenFilesTimesAndPermissions) {
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    // An even second again, so that file systems with coarse times give it back unchanged.
    const QDateTime old(QDate(2019, 3, 4), QTime(5, 6, 8));
    writeFile(src + u"/a.txt"_s, "alpha", old);
    writeFile(src + u"/.hidden"_s, "secret");
    writeFile(src + u"/sub/déjà vu.txt"_s, "accent");
    QDir().mkpath(src + u"/empty/deeper"_s);
    // Takes the owner's right to write away once the content is in place; earlier, writeFile could
    // not have filled the file.
    QFile(src + u"/a.txt"_s).setPermissions(QFile::ReadOwner | QFile::ReadGroup);

    // Neither "out" nor "nested" exists, so the copy has to make the parents of its destination
    // too.
    const QString dst = dir.filePath(u"out/nested/dst"_s);
    copyFolder(src, dst);

    EXPECT_EQ(readFile(dst + u"/a.txt"_s), "alpha");
    EXPECT_EQ(readFile(dst + u"/.hidden"_s), "secret");
    EXPECT_EQ(readFile(dst + u"/sub/déjà vu.txt"_s), "accent");
    EXPECT_TRUE(QFileInfo(dst + u"/empty/deeper"_s).isDir());
    EXPECT_EQ(QFileInfo(dst + u"/a.txt"_s).lastModified(), old);
    // Looks at the owner's two bits only: readable and not writable. The group's bits are left out
    // of the comparison.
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
    // Longer than its replacement: an overwrite without truncation would leave "new and longer".
    writeFile(dst + u"/same.txt"_s, "old and longer");
    writeFile(dst + u"/only-here.txt"_s, "kept");
    QDir().mkpath(dst + u"/blocked"_s); // a folder where the file should go

    const std::vector<UncopiedFile> uncopied = copyFolder(src, dst);

    ASSERT_EQ(uncopied.size(), 1u);
    // The report names the item in the source, although it is the destination that stood in the
    // way.
    EXPECT_EQ(uncopied[0].path, src + u"/blocked"_s);
    EXPECT_EQ(uncopied[0].cause, UncopiedFile::Cause::CopyFailed);
    EXPECT_TRUE(uncopied[0].message.startsWith(u"Impossible de créer le fichier"_s));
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
    // The source is listed before anything is written, so this failure must not leave an empty
    // destination behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"dst"_s)));
}

namespace {

using Cause = UncopiedFile::Cause;

// A file whose name is not valid UTF-8, as another system may have left it; returns the name as
// the listing shows it.
QString makeLatin1Named(const QString& folder) {
    // In Latin-1 the byte E9 is an accented e, but followed by a dot it is not valid UTF-8. The
    // name is put together as bytes and given to the POSIX calls directly, because a QString could
    // not carry that byte through.
    const QByteArray path = QFile::encodeName(folder) + "/caf\xE9.txt";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, "latin-1", 7) != 7)
        throw std::runtime_error("cannot make the Latin-1 name");
    ::close(fd);
    // Decoding loses the invalid byte, so this text can be compared with the path the copy reports
    // but cannot be used to open the file.
    return QFile::decodeName(path);
}

// Shared by the two cases below that need a name made of invalid bytes.
constexpr const char* NamesAreUtf16 =
    "Windows names are UTF-16: every listed name can be given back, none is invalid";

// One item the copy has to leave out. The test calls make on a source that already holds
// "keep.txt" and a folder "sub", copies with meanwhile as the hook, then expects exactly one
// report, with the path make returned and this cause.
struct LeftOutCase {
    // Becomes the end of the test's name, so it must be unique among the cases and use only
    // letters, digits or underscores, as GoogleTest requires.
    const char* label;
    // Makes the item in src and returns the path the copy reports for it.
    std::function<QString(const QString& src)> make;
    // Also decides what is expected of the message: CopyFailed has one, the other causes leave it
    // empty.
    Cause cause;
    // Changes the item just before it is copied, as another program would.
    std::function<void(const QString& source)> meanwhile = {};
    // Why the case cannot exist on Windows; none when it can.
    const char* notOnWindows = nullptr;
};

// Builds the table only; nothing touches the disk until a test calls a case's functions. A new
// case needs its item directly in the source or in "sub", and must leave the two kept files alone.
std::vector<LeftOutCase> leftOutCases() {
    return {
        {"SymbolicLinkToAFile",
         [](const QString& src) -> QString {
             // The target is a file that is itself copied, so the link is left out for being a
             // link and not for leading nowhere.
             kestrova::testing::makeSymbolicLink(src + u"/keep.txt"_s, src + u"/link.txt"_s);
             return src + u"/link.txt"_s;
         },
         Cause::SymbolicLink},
        {"SymbolicLinkToAFolder",
         [](const QString& src) -> QString {
             // Beside the source, not in it: a copy that followed the link would bring in "x.txt",
             // which is not part of the tree.
             QDir().mkpath(src + u"/../elsewhere"_s);
             writeFile(src + u"/../elsewhere/x.txt"_s, "x");
             kestrova::testing::makeSymbolicLink(src + u"/../elsewhere"_s, src + u"/sub/linked"_s);
             return src + u"/sub/linked"_s;
         },
         Cause::SymbolicLink},
        {"NameThatIsNotUtf8",
         [](const QString& src) -> QString { return makeLatin1Named(src + u"/sub"_s); },
         Cause::UnreadableName,
         {},
         NamesAreUtf16},
        {"FolderNameThatIsNotUtf8",
         [](const QString& src) -> QString {
             // The folder holds a file, yet one report is expected for the whole: what lies under
             // a folder that cannot be read is not listed on its own.
             const QByteArray path = QFile::encodeName(src + u"/sub"_s) + "/dossi\xE9";
             ::mkdir(path.constData(), 0755);
             ::close(
                 ::open(QByteArray(path + "/inside.txt").constData(), O_WRONLY | O_CREAT, 0644));
             return QFile::decodeName(path);
         },
         Cause::UnreadableFolder,
         {},
         NamesAreUtf16},
        {"Fifo",
         [](const QString& src) -> QString {
             ::mkfifo(QFile::encodeName(src + u"/sub/fifo"_s).constData(), 0644);
             // Opening a FIFO for reading normally waits for a writer, so a copy that tried to
             // open this one could hang instead of reporting it.
             return src + u"/sub/fifo"_s;
         },
         Cause::NotARegularFile,
         {},
         "Windows has no FIFO a folder could hold"},
        {"FileThatVanishes",
         [](const QString& src) -> QString {
             writeFile(src + u"/sub/vanishes.txt"_s, "here at the listing");
             return src + u"/sub/vanishes.txt"_s;
         },
         Cause::Vanished,
         [](const QString& source) {
             // The hook receives the path of the file about to be copied; the name is checked so
             // that the kept files stay untouched.
             if (source.endsWith(u"vanishes.txt"_s))
                 QFile::remove(source);
         }},
        {"ReadError",
         [](const QString& src) -> QString {
             writeFile(src + u"/sub/unreadable.dat"_s, QByteArray(1000, 'u'));
             return src + u"/sub/unreadable.dat"_s;
         },
         Cause::CopyFailed,
         // Opening works, reading fails: what a file locked by another program gives on Windows.
         [](const QString& source) {
             if (source.endsWith(u"unreadable.dat"_s)) {
                 // A folder takes the place of the listed file. POSIX lets a folder be opened for
                 // reading and then fails the read with EISDIR.
                 QFile::remove(source);
                 QDir().mkpath(source);
             }
         }},
    };
}

class LeftOutTest : public ::testing::TestWithParam<LeftOutCase> {};

} // namespace

TEST_P(LeftOutTest, IsReportedWithItsCauseAndLeavesNothingInTheCopy) {
    if (GetParam().notOnWindows)
        KESTROVA_SKIP_ON_WINDOWS(GetParam().notOnWindows);
    // Making a link can need a right the user lacks, notably on Windows, so whether links work is
    // tried out rather than told from the system.
    if (GetParam().cause == Cause::SymbolicLink && !kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    const QString dst = dir.filePath(u"dst"_s);
    writeFile(src + u"/keep.txt"_s, "kept");
    // A neighbour of the items made in "sub": it must still arrive, so one item left out does not
    // cost its folder the rest.
    writeFile(src + u"/sub/also kept.txt"_s, "kept too");
    const QString item = GetParam().make(src);

    const std::vector<UncopiedFile> uncopied = copyFolder(src, dst, GetParam().meanwhile);

    ASSERT_EQ(uncopied.size(), 1u);
    EXPECT_EQ(uncopied[0].path, item);
    EXPECT_EQ(uncopied[0].cause, GetParam().cause);
    // Compares two truths: the message is empty exactly when the cause is not CopyFailed.
    EXPECT_EQ(uncopied[0].message.isEmpty(), GetParam().cause != Cause::CopyFailed);
    EXPECT_EQ(readFile(dst + u"/keep.txt"_s), "kept");
    EXPECT_EQ(readFile(dst + u"/sub/also kept.txt"_s), "kept too");
    // Swaps the source's path for the copy's: an item "src/sub/fifo" gives "dst/sub/fifo", the
    // slash coming with the part kept.
    const QString copied = dst + item.mid(src.size());
    // QFileInfo::exists follows links and is false for one whose target is missing, so a link
    // copied as such has to be looked for separately.
    EXPECT_FALSE(QFileInfo::exists(copied) || QFileInfo(copied).isSymLink());
    // Catches what the check above cannot find by path, such as a file whose name does not decode.
    // QDir::System brings FIFOs and broken links into the list.
    EXPECT_EQ(
        QDir(dst + u"/sub"_s).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
        QStringList{u"also kept.txt"_s});
    // Qt cannot name a Latin-1 file, so QTemporaryDir could not remove it.
    kestrova::testing::run(u"rm"_s, {u"-rf"_s, src});
}

INSTANTIATE_TEST_SUITE_P(FolderCopy, LeftOutTest, ::testing::ValuesIn(leftOutCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FolderCopy, AFolderThatCannotBeListedIsReportedWhole) {
    KESTROVA_SKIP_ON_WINDOWS("Qt's permissions set no access list there, so nothing makes the "
                             "folder unlistable");
    // Permissions do not stop root, so the folder would be listed and nothing reported.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    writeFile(src + u"/closed/inside.txt"_s, "cannot be reached");
    // Leaves neither the right to list the folder nor the right to enter it.
    QFile(src + u"/closed"_s).setPermissions(QFile::WriteOwner);
    const std::vector<UncopiedFile> uncopied = copyFolder(src, dir.filePath(u"dst"_s));
    // Given back before the first ASSERT, which may end the test at once: QTemporaryDir could not
    // remove a folder it cannot list.
    QFile(src + u"/closed"_s)
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(uncopied.size(), 1u);
    EXPECT_EQ(uncopied[0].path, src + u"/closed"_s);
    EXPECT_EQ(uncopied[0].cause, Cause::UnreadableFolder);
}

// A disk that fills up part-way through a file: the copy fails and no cut-off file is left, not
// even the older copy it was replacing.
TEST(FolderCopy, ACopyCutOffByAFullDiskLeavesNoPartialFile) {
    QTemporaryDir dir;
    const QString source = dir.filePath(u"src/big.bin"_s);
    const QString destination = dir.filePath(u"copy/big.bin"_s);
    // Three times the size the child may write, so the copy is cut off about a third of the way
    // through.
    writeFile(source, kestrova::testing::randomBytes(300 * 1024));
    writeFile(destination, "an older copy");
    KESTROVA_SKIP_ON_WINDOWS("a full disk is shown by a forked child's file size limit");
    const auto result = kestrova::testing::runInChild(100 * 1024, [&] {
        // Assertions made in a forked child do not reach the parent's results, so the outcome
        // travels as bytes: the error's message in the expected case, otherwise a text the
        // parent's check refuses.
        const std::vector<UncopiedFile> uncopied =
            copyFolder(dir.filePath(u"src"_s), dir.filePath(u"copy"_s));
        if (uncopied.size() == 1 && uncopied[0].cause == UncopiedFile::Cause::CopyFailed)
            return uncopied[0].message.toUtf8();
        return QByteArray("copied whole");
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(result.output)
                    .startsWith(u"Impossible d'écrire dans le fichier \"%1\"."_s.arg(destination)))
        << result.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(destination));
}

// What a reader following the copy relies on: the files come folder by folder, a folder's own
// before its subfolders' trees, and a folder is told once every file under it was; each file
// comes with the copy's own status and, when asked for, its bytes.
TEST(FolderCopy, TellsEachFolderOnceItsTreeIsCopiedAndHandsOnWhatItCopied) {
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    const QString dst = dir.filePath(u"dst"_s);
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 6));
    writeFile(src + u"/top.txt"_s, "top", old);
    writeFile(src + u"/a/one.txt"_s, "one");
    writeFile(src + u"/a/deeper/two.txt"_s, "two");
    // Above the 1000 bytes that keepBytes accepts below, so this is the one file that should come
    // without its bytes.
    writeFile(src + u"/b/large.bin"_s, QByteArray(5000, 'L'));
    QDir().mkpath(src + u"/empty"_s);

    QStringList told; // files and folders, in the order told; folders end with "/"
    std::map<QString, kestrova::platform::CopiedFile> copied;
    kestrova::platform::CopyHooks hooks;
    hooks.keepBytes = [](qint64 size) {
        return size < 1000;
    };
    hooks.fileCopied = [&](kestrova::platform::CopiedFile&& file) {
        EXPECT_TRUE(QFileInfo::exists(file.path)) << file.path.toStdString();
        told.append(QDir(dst).relativeFilePath(file.path));
        // Copied out before the move: the order in which arguments are evaluated is not fixed, so
        // file.path in the same call could be read after it was emptied.
        const QString path = file.path;
        copied.emplace(path, std::move(file));
    };
    hooks.folderCopied = [&](const QString& folder) {
        // The destination relative to itself is ".", so the root of the copy is told as "./".
        told.append(QDir(dst).relativeFilePath(folder) + u'/');
    };

    const auto uncopied = kestrova::platform::FolderTree::list(src).copyTo(dst, hooks);

    EXPECT_TRUE(uncopied.empty());
    // The folders are "a", "a/deeper", "b", "empty" and the root itself.
    ASSERT_EQ(told.size(), 9); // four files, five folders
    EXPECT_EQ(told.first(), u"top.txt"_s);
    EXPECT_EQ(told.last(), u"./"_s);
    const auto place = [&](const QString& item) {
        return told.indexOf(item);
    };
    // Being neighbours in the list means a folder is told right after the last item of its tree.
    // The order of "a", "b" and "empty" among themselves is not checked.
    EXPECT_EQ(place(u"a/deeper/two.txt"_s) + 1, place(u"a/deeper/"_s));
    EXPECT_LT(place(u"a/one.txt"_s), place(u"a/deeper/two.txt"_s));
    EXPECT_EQ(place(u"a/deeper/"_s) + 1, place(u"a/"_s));
    EXPECT_EQ(place(u"b/large.bin"_s) + 1, place(u"b/"_s));
    // indexOf gives -1 for what was not told, and place 0 belongs to "top.txt", so this asks only
    // that the empty folder was told.
    EXPECT_GE(place(u"empty/"_s), 1);

    ASSERT_EQ(copied.size(), 4u);
    for (const auto& [path, file] : copied) {
        // Read afresh from the finished copy, so a status taken before the time or the attributes
        // were set would differ here.
        const kestrova::platform::File::Status status =
            kestrova::platform::File(path, kestrova::platform::File::Mode::Read).status();
        EXPECT_EQ(file.status.size, status.size) << path.toStdString();
        EXPECT_EQ(file.status.lastWrite, status.lastWrite) << path.toStdString();
        EXPECT_EQ(file.status.attributes, status.attributes) << path.toStdString();
        EXPECT_EQ(file.bytesKept, status.size < 1000) << path.toStdString();
        if (file.bytesKept) {
            EXPECT_EQ(file.bytes, readFile(path)) << path.toStdString();
        }
    }
    // The loop shows that status and copy agree; this shows they agree on the source's time and
    // not on the moment of the copy.
    EXPECT_EQ(copied.at(dst + u"/top.txt"_s).status.lastWrite, old);
}

// Kept without being written: nothing of the file at the destination, and the status it comes
// with is the one a written copy has. A folder is made only for a file written in it or under it.
TEST(FolderCopy, AFileKeptWithoutBeingWrittenComesWithTheStatusOfACopy) {
    QTemporaryDir dir;
    const QString src = dir.filePath(u"src"_s);
    const QDateTime old(QDate(2019, 6, 7), QTime(8, 9, 10));
    writeFile(src + u"/a/lettre.txt"_s, "lettre", old);
    writeFile(src + u"/a/.cachée"_s, "hidden", old);
    writeFile(src + u"/a/lecture seule.txt"_s, "read-only", old);
    // The read-only bit has to appear in the status even when no copy exists to read it from.
    QFile::setPermissions(src + u"/a/lecture seule.txt"_s, QFile::ReadOwner);
    writeFile(src + u"/grand.bin"_s, QByteArray(5000, 'G'));
    writeFile(src + u"/b/petit.txt"_s, "petit");
    // Too large to be kept, so it is written in both runs and brings "b", "b/c" and "b/c/d" into
    // being.
    writeFile(src + u"/b/c/d/grand.bin"_s, QByteArray(5000, 'D'));
    QDir(src).mkpath(u"vide"_s);

    // Copies the same source with small files written or only handed on. The results are keyed by
    // relative name, so that the two runs can be compared file by file.
    const auto copyWith = [&](const QString& dst, bool writeKept) {
        std::map<QString, kestrova::platform::CopiedFile> copied;
        kestrova::platform::CopyHooks hooks;
        hooks.keepBytes = [](qint64 size) {
            return size < 1000;
        };
        hooks.writeKeptFiles = writeKept;
        hooks.fileCopied = [&](kestrova::platform::CopiedFile&& file) {
            // Worked out before the move empties file.path.
            const QString name = QDir(dst).relativeFilePath(file.path);
            copied.emplace(name, std::move(file));
        };
        EXPECT_TRUE(kestrova::platform::FolderTree::list(src).copyTo(dst, hooks).empty());
        return copied;
    };
    const QString written = dir.filePath(u"written"_s);
    const QString kept = dir.filePath(u"kept"_s);
    const auto writtenCopies = copyWith(written, true);
    const auto keptCopies = copyWith(kept, false);

    // Three files in "a", one large one at the root, and two under "b".
    ASSERT_EQ(keptCopies.size(), 6u);
    ASSERT_EQ(writtenCopies.size(), 6u);
    for (const QString& folder : {u"a"_s, u"b/c/d"_s, u"vide"_s})
        EXPECT_TRUE(QFileInfo(written + u'/' + folder).isDir()) << folder.toStdString();
    // Holds small files only, none of them written in this run, so nothing calls for the folder;
    // "vide" has no file at all.
    EXPECT_FALSE(QFileInfo::exists(kept + u"/a"_s));
    EXPECT_FALSE(QFileInfo::exists(kept + u"/vide"_s));
    // "b" exists only as the way to "c/d": its own small file is not in it.
    EXPECT_EQ(QDir(kept + u"/b"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"c"_s});
    EXPECT_EQ(readFile(kept + u"/b/c/d/grand.bin"_s), QByteArray(5000, 'D'));
    for (const auto& [name, file] : keptCopies) {
        // The status of a copy really written is the measure for the one that had to be worked out
        // without writing.
        const kestrova::platform::CopiedFile& reference = writtenCopies.at(name);
        EXPECT_EQ(file.written, !file.bytesKept) << name.toStdString();
        // The path tells where the file would have gone, even when nothing was put there.
        EXPECT_EQ(QFileInfo::exists(file.path), file.written) << name.toStdString();
        EXPECT_EQ(file.bytes, reference.bytes) << name.toStdString();
        EXPECT_EQ(file.status.size, reference.status.size) << name.toStdString();
        EXPECT_EQ(file.status.lastWrite, reference.status.lastWrite) << name.toStdString();
        EXPECT_EQ(file.status.attributes, reference.status.attributes) << name.toStdString();
    }
    EXPECT_EQ(keptCopies.at(u"a/lettre.txt"_s).status.lastWrite, old);
}

// A folder that cannot be made ends the copy with its error, whether it is made at once or only
// for the first file written in it.
TEST(FolderCopy, AFolderThatCannotBeMadeEndsTheCopy) {
    for (const bool writeKept : {true, false}) {
        SCOPED_TRACE(writeKept ? "kept files written" : "kept files not written");
        QTemporaryDir dir;
        const QString src = dir.filePath(u"src"_s);
        const QString dst = dir.filePath(u"dst"_s);
        // Both files are above the limit for keeping, so both need their folder in either run;
        // small ones would never meet the obstacle when kept files are not written.
        writeFile(src + u"/b/grand.bin"_s, QByteArray(5000, 'G'));
        writeFile(src + u"/c/grand.bin"_s, QByteArray(5000, 'H'));
        // A file by the name of the folder "b", which therefore cannot be made.
        writeFile(dst + u"/b"_s, "a file where the folder goes");
        kestrova::platform::CopyHooks hooks;
        hooks.keepBytes = [](qint64 size) {
            return size < 1000;
        };
        hooks.writeKeptFiles = writeKept;
        try {
            kestrova::platform::FolderTree::list(src).copyTo(dst, hooks);
            FAIL() << "no error";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().startsWith(u"Impossible de créer le dossier"_s))
                << error.message().toStdString();
        }
        // Shows that the copy stopped at "b" and did not go on to its neighbour, which counts on
        // "b" being copied before "c".
        EXPECT_FALSE(QFileInfo::exists(dst + u"/c"_s));
    }
}
