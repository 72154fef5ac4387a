/*
 * Exercises File's opening modes, its reads and writes, its identity and status, and the wording
 * of its errors, on files in temporary folders. A File has one position, which read and write move
 * on and readAt and writeAt leave where it was, so the tests mix the two kinds and check where the
 * next one lands. Where the result on disk matters, the File is closed first and the file is then
 * read again by its path. Error texts are compared in French, the same on both systems.
 */
#include "kestrova/platform/File.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/FileAttributes.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

// The contract of File that both implementations (POSIX and Windows) keep.

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::Error;
using kestrova::platform::File;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;
namespace attribute = kestrova::platform::attribute;
namespace errortext = kestrova::platform::errortext;

namespace {

// The buffer is cut down to the count File returns, so a short read shows as a shorter array: 10
// bytes asked at offset 8 of a 10-byte file give "89".
QByteArray readAt(File& file, qint64 offset, qint64 size) {
    QByteArray bytes(size, '\0');
    bytes.resize(file.readAt(offset, bytes.data(), size));
    return bytes;
}

// Like readAt above, but from the file's own position, so one call goes on where the last ended.
QByteArray read(File& file, qint64 size) {
    QByteArray bytes(size, '\0');
    bytes.resize(file.read(bytes.data(), size));
    return bytes;
}

} // namespace

TEST(File, ReadAtLeavesThePositionAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.bin"_s);
    writeFile(path, "0123456789");
    File file(path, File::Mode::Read);

    EXPECT_EQ(read(file, 2), "01");
    EXPECT_EQ(readAt(file, 5, 3), "567");
    EXPECT_EQ(read(file, 2), "23") << "the read goes on where the last read ended";
    EXPECT_EQ(readAt(file, 8, 10), "89") << "short at the end of the file";
    EXPECT_EQ(readAt(file, 20, 4), "") << "past the end of the file";
    // The position is 4 after two reads of 2 bytes, so of the 10 bytes asked only 6 are left. The
    // read after it, at the end of the file, gives nothing and is no error.
    EXPECT_EQ(read(file, 10), "456789");
    EXPECT_EQ(read(file, 5), "");
}

TEST(File, WriteAtLeavesThePositionAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.bin"_s);
    writeFile(path, "..........");
    {
        File file(path, File::Mode::ReadWrite);
        file.write("ab", 2);
        file.writeAt(8, "XY", 2);
        file.write("cd", 2);      // where "ab" ended
        file.writeAt(12, "Z", 1); // past the end: the gap reads as zeros
        // One byte at offset 12 makes a file of 13; bytes 10 and 11 are the gap.
        EXPECT_EQ(file.size(), 13);
        file.close();
    }
    // The length is given because the literal holds zero bytes: taken as a C string it would end
    // after "XY".
    EXPECT_EQ(readFile(path), QByteArray("abcd....XY\0\0Z", 13));
}

TEST(File, CreateTruncateEmptiesAnExistingHiddenFile) {
    // Windows' CREATE_ALWAYS refuses a hidden file; the file must be emptied all the same.
    QTemporaryDir dir;
    // The leading dot hides the file on POSIX systems, the attribute set below on Windows.
    const QString path = dir.filePath(u".hidden"_s);
    // Longer than what replaces it, so a file that was not emptied would keep the tail of this
    // text.
    writeFile(path, "old and long");
    kestrova::platform::setWindowsAttributes(path, attribute::Archive | attribute::Hidden);
    {
        File file(path, File::Mode::CreateTruncate);
        file.write("new", 3);
        file.close();
    }
    EXPECT_EQ(readFile(path), "new");
}

TEST(File, AppendWritesAtTheEndWhateverThePosition) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"transit"_s);
    writeFile(path, "012");
    {
        // Opened at its start, written at its end.
        File file(path, File::Mode::Append);
        // Grows "012" to "0121", then "01212". Writes from the start would have given "122", still
        // 3 bytes long.
        file.write("1", 1);
        file.write("2", 1);
        EXPECT_EQ(file.size(), 5);
        file.close();
    }
    EXPECT_EQ(readFile(path), "01212");
    File created(dir.filePath(u"new"_s), File::Mode::Append);
    created.write("0", 1);
    EXPECT_EQ(created.size(), 1);
}

TEST(File, RewriteKeepsWhatTheFileHoldsAndCreatesAMissingOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.txt"_s);
    writeFile(path, "0123456789");
    {
        File file(path, File::Mode::Rewrite);
        // The size of 10 right after opening shows that this mode does not empty the file, unlike
        // CreateTruncate.
        EXPECT_EQ(file.identity().size, 10);
        // Lands at the start and replaces "01" only: this mode does not append either.
        file.write("ab", 2);
        file.close();
    }
    EXPECT_EQ(readFile(path), "ab23456789");
    File created(dir.filePath(u"new.txt"_s), File::Mode::Rewrite);
    EXPECT_EQ(created.identity().size, 0);
}

TEST(File, IdentityTellsTheSameFileWhateverThePath) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.txt"_s);
    const QString other = dir.filePath(u"b.txt"_s);
    // Both files have the same bytes and the same size, so neither can be what tells them apart.
    writeFile(path, "same bytes");
    writeFile(other, "same bytes");
    const File file(path, File::Mode::Read);
    // The extra "/./" makes another path text for the same file.
    const File again(dir.path() + u"/./a.txt"_s, File::Mode::Read);
    const File different(other, File::Mode::Read);
    EXPECT_TRUE(file.identity().sameFileAs(again.identity()));
    EXPECT_FALSE(file.identity().sameFileAs(different.identity()));
    const auto byPath = kestrova::platform::fileIdentity(path);
    ASSERT_TRUE(byPath.has_value());
    EXPECT_TRUE(byPath->sameFileAs(file.identity()));
    EXPECT_EQ(byPath->size, 10);
    // An absent file gives no identity, where opening it for reading would throw.
    EXPECT_FALSE(kestrova::platform::fileIdentity(dir.filePath(u"absent"_s)).has_value());
}

TEST(File, TimeAndReadOnlyBitSetThroughTheOpenFileOutlastTheClose) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.txt"_s);
    // A whole, even second is kept exactly by file systems whose times go in steps of one or two
    // seconds, so the time can be compared for equality.
    const QDateTime time(QDate(2019, 7, 14), QTime(9, 41, 26), Qt::UTC);
    {
        File file(path, File::Mode::CreateTruncate);
        file.write("data", 4);
        // Set after the write, which would otherwise stamp the file with the present time. Closing
        // must not stamp it again.
        file.setLastWriteTime(time);
        // The file becomes read-only while still open for writing, and the close must succeed all
        // the same.
        file.setWindowsAttributes(attribute::Archive | attribute::ReadOnly);
        file.close();
    }
    EXPECT_EQ(readFile(path), "data");
    EXPECT_EQ(kestrova::platform::File(path, File::Mode::Read).status().lastWrite, time);
    // Masked to the one bit under test, since the others may differ between systems.
    EXPECT_EQ(kestrova::platform::windowsAttributes(path) & attribute::ReadOnly,
              attribute::ReadOnly);
}

TEST(File, TruncateShortensTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"f.bin"_s);
    writeFile(path, "0123456789");
    File file(path, File::Mode::ReadWrite);
    file.truncate(4);
    EXPECT_EQ(file.size(), 4);
    // From offset 2 only two of the four bytes are left. The position is still at the start, so
    // the read after this gives the whole shortened file.
    EXPECT_EQ(readAt(file, 2, 10), "23");
    EXPECT_EQ(read(file, 10), "0123");
}

TEST(File, AnotherProgramReadsWhileWeWriteAndWritesWhileWeRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"archive.zip"_s);
    File writing(path, File::Mode::CreateTruncate);
    // The bytes must reach the system before the close: if File kept them in a buffer of its own,
    // the reader below would find an empty file.
    writing.write("PK", 2);
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.readAll(), "PK");
    reader.close();
    writing.close();

    QFile writer(path);
    // The writer comes first here, so File must agree to open a file that is already open for
    // writing. On Windows that depends on the sharing it asks for.
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
    File reading(path, File::Mode::Read);
    writer.write("zz");
    // Empties QFile's own buffer, without which the appended bytes might not be in the file yet.
    writer.flush();
    EXPECT_EQ(read(reading, 10), "PKzz");
}

TEST(File, FailuresCarryTheOperationAndTheReason) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"missing.zip"_s);
    try {
        File file(missing, File::Mode::Read);
        ADD_FAILURE() << "a missing file opened";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  u"Impossible d'ouvrir le fichier \"%1\". Le fichier spécifié est "
                  u"introuvable."_s.arg(missing));
    }
    try {
        // POSIX reports EISDIR when a folder is opened for writing, yet the message has to be the
        // refused access Windows would give.
        File file(dir.path(), File::Mode::CreateTruncate);
        ADD_FAILURE() << "a folder opened as a file for writing";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  u"Impossible de créer le fichier \"%1\". Accès refusé."_s.arg(dir.path()));
    }
}

TEST(ErrorText, CausesFoundByTheProgramHaveTheSystemsFrenchText) {
    EXPECT_EQ(errortext::reason(errortext::cause::nameTooLong()),
              u"Le nom de fichier ou l'extension est trop long."_s);
    EXPECT_EQ(errortext::outOfMemory(), u"Mémoire insuffisante"_s);
    // Only the presence of a text is asked here, not its wording.
    EXPECT_FALSE(errortext::reason(errortext::cause::fileTooLarge()).isEmpty());
}

// Another program (or the backup's own pipeline) may remove or rename a file while it is read:
// the reader keeps what it opened.
TEST(File, AFileOpenForReadingCanBeRemovedAndRenamedMeanwhile) {
    QTemporaryDir dir;
    const QString removed = dir.filePath(u"removed.bin"_s);
    const QString renamed = dir.filePath(u"renamed.bin"_s);
    writeFile(removed, "removed");
    writeFile(renamed, "renamed");
    File first(removed, File::Mode::Read);
    File second(renamed, File::Mode::Read);

    // Windows allows this on an open file only when it was opened with delete sharing, so the test
    // also fixes how File opens for reading.
    EXPECT_TRUE(QFile::remove(removed));
    EXPECT_TRUE(QFile::rename(renamed, dir.filePath(u"new name.bin"_s)));
    // Read only now that both old names are gone, so the bytes can come from nothing but the files
    // already open.
    EXPECT_EQ(read(first, 20), "removed");
    EXPECT_EQ(read(second, 20), "renamed");
}
