/*
 * Checks how RecordFile reads and rewrites a 32-byte record on a real disk, against bytes laid out
 * by recordBytes. The plain cases work in a fresh temporary folder and look at the values read,
 * the failure's French message, the bytes and mode left behind, and stray files. The table cases
 * set owner and mode bits first, let OrdinaryUser run the rewrite, and tell replacement from
 * rewriting in place by the inode. The disk error is brought about by a process-wide file size
 * limit, which has to be lifted before the results are checked.
 */
#include "tavrel/RecordFile.h"

#include "OrdinaryUser.h"
#include "PosixCalls.h"
#include "RecordBytes.h"
#include "TestFiles.h"
#include "tavrel/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::OrdinaryUser;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;
using tavrel::GENINFFONT;
using tavrel::RecordFile;
using tavrel::testing::recordBytes;

namespace {

// The ten bytes of 0.5: the sign and exponent word, low byte first, is 3FFE, one below the 3FFF of
// 1, and the top bit of the mantissa is set, so the value is 1 × 2^-1. It is exact in binary, so
// the tests may compare for equality.
const char* const half = "00 00 00 00 00 00 00 80 FE 3F";

class RecordFileTest : public ::testing::Test {
protected:
    QString path() const { return m_folder.filePath(u"ValFt.inf"_s); }
    RecordFile file() const { return RecordFile(path()); }

    QString readFailure() const {
        try {
            file().readFirst();
        } catch (const tavrel::Failure& failure) {
            return failure.message();
        }
        // A success gives a text that matches no expected message, so a read that wrongly works
        // fails the comparison and shows why.
        return u"(no failure)"_s;
    }

    QStringList filesInFolder() const {
        // Hidden entries count too: a temporary file left behind under a dot name would show in
        // the list.
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_folder;
};

TEST_F(RecordFileTest, ReadsTheFirstOfSeveralRecords) {
    // The first record has non-zero gaps and the second has other integers, so a reader that takes
    // gap bytes for data or starts at the wrong record does not get 12 and 5.
    writeFile(path(), recordBytes(12, half, 5, '\x33') + recordBytes(99, half, 9, '\0'));
    const GENINFFONT record = file().readFirst();
    EXPECT_EQ(record.PARTIEENT, 12);
    EXPECT_EQ(record.PARTIEDEC, 0.5L);
    EXPECT_EQ(record.UNITEDEC, 5);
}

TEST_F(RecordFileTest, MissingFileIsNotFound) {
    EXPECT_EQ(readFailure(), u"Fichier non trouvé"_s);
}

TEST_F(RecordFileTest, ShortFileIsReadPastItsEnd) {
    // Nothing, one byte, and one byte less than a whole record: a partial record gives the same
    // failure as an empty file.
    for (int size : {0, 1, 31}) {
        writeFile(path(), recordBytes(12, half, 5, '\0').left(size));
        EXPECT_EQ(readFailure(), u"Lecture au-delà de la fin du fichier"_s) << size;
    }
}

TEST_F(RecordFileTest, FileThatCannotBeOpenedForWritingIsDenied) {
    // A folder in the file's place cannot be opened for writing even by root, whom mode bits would
    // not stop.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"ValFt.inf"_s));
    EXPECT_EQ(readFailure(), u"Accès refusé"_s);
}

TEST_F(RecordFileTest, RewriteLeavesExactlyOneRecord) {
    // Longer than a record and filled with 0x77: bytes left over after the 32nd, or gaps not
    // written as zero, would show in the comparison.
    writeFile(path(), QByteArray(100, '\x77'));
    GENINFFONT record;
    record.PARTIEENT = 12;
    record.PARTIEDEC = 0.5L;
    record.UNITEDEC = 5;
    file().rewrite(record);
    EXPECT_EQ(readFile(path()), recordBytes(12, half, 5, '\0'));
    EXPECT_EQ(filesInFolder(), QStringList{u"ValFt.inf"_s});
}

// The permission bits of the file, as the system keeps them.
mode_t modeOf(const QString& path) {
    struct stat status {};
    // 07777 keeps the permission, set-id and sticky bits and drops the file type. A failed stat
    // gives 0, which equals none of the modes expected here.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(RecordFileTest, RewriteCreatesTheFileAsAnyProgramWould) {
    KESTROVA_SKIP_ON_WINDOWS("no umask or mode bits: a new file takes its folder's access list");
    // The umask belongs to the whole process, so it is put back before the check. A new file asked
    // for with 0666 ends as 0666 & ~022 = 0644; a private temporary file renamed into place with
    // mode 0600 would fail.
    const mode_t previous = umask(022);
    file().rewrite(GENINFFONT());
    umask(previous);
    EXPECT_EQ(modeOf(path()), mode_t(0644));
}

TEST_F(RecordFileTest, RewriteKeepsThePermissionsOfTheOldFile) {
    KESTROVA_SKIP_ON_WINDOWS("no mode bits to keep: chmod sets only the read-only attribute");
    writeFile(path(), QByteArray(32, '\0'));
    // 0640 differs from the 0644 a new file gets under a umask of 022, so a replacement that does
    // not take over the old mode is noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    file().rewrite(GENINFFONT());
    EXPECT_EQ(modeOf(path()), mode_t(0640));
}

TEST_F(RecordFileTest, RewriteOverAFolderIsDenied) {
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"ValFt.inf"_s));
    try {
        file().rewrite(GENINFFONT());
        FAIL() << "no failure";
    } catch (const tavrel::Failure& failure) {
        EXPECT_EQ(failure.message(), u"Accès refusé"_s);
    }
}

// Who may write where, as an ordinary user meets it: a program folder that belongs to the
// administrator with a record file that belongs to the user, or a record file made read-only.
struct Rights {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool ownedByAnother;     // folder and file belong to root: only a test run as root can say
    const char16_t* failure; // empty when the rebuild succeeds
    bool sameFile;           // the file was rewritten in place rather than replaced
};

void PrintTo(const Rights& c, std::ostream* out) {
    *out << c.name;
}

// Holds one Rights case in a folder below the temporary one, so that the record's folder can be
// closed while its parent stays open.
class RewriteAsOrdinaryUser : public ::testing::TestWithParam<Rights> {
protected:
    void TearDown() override {
        // Writable again, so that the temporary folder can go.
        ::chmod(QFile::encodeName(m_records).constData(), 0755);
        ::chmod(QFile::encodeName(recordPath()).constData(), 0644);
    }

    QString recordPath() const { return m_records + u"/ValFt.inf"_s; }

    QTemporaryDir m_folder;
    // Initialised from m_folder, so it must be declared after it.
    QString m_records = m_folder.filePath(u"Mirovel"_s);
};

// A file renamed over the old one brings its own inode number, while writing in place keeps the
// old one; 0 stands for a failed stat.
ino_t inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The atomic rewrite where a temporary file can be made beside the record and renamed over it; the
// plain rewrite in place otherwise; a file that may not be written is refused and left unchanged.
TEST_P(RewriteAsOrdinaryUser, RebuildsWhatThePlainRewriteWould) {
    const Rights& rights = GetParam();
    const OrdinaryUser user;
    if (rights.ownedByAnother && !user.dropsPrivileges())
        GTEST_SKIP() << "only a test run as root can give the folder to another user";
    std::cout << (user.dropsPrivileges()
                      ? "run as root: the rebuild runs in a child process as uid "
                      : "run as an ordinary user: the rebuild runs in this process as uid ")
              << user.uid() << std::endl;

    // Two records, 64 bytes: a rewrite in place has to cut the file to 32 to pass.
    const QByteArray old = recordBytes(12, half, 5, '\x33') + recordBytes(1, half, 1, '\0');
    // Nothing else here makes the Mirovel folder, so writeFile is relied on to create it.
    writeFile(recordPath(), old);
    if (!rights.ownedByAnother) {
        user.own(m_records);
        user.own(recordPath());
    }
    // QTemporaryDir makes its folder with mode 0700, and another user must be able to pass through
    // it. The modes of the case come last, since a 0555 folder would refuse the creation of the
    // file.
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(recordPath()).constData(), rights.fileMode), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_records).constData(), rights.folderMode), 0);
    const ino_t before = inodeOf(recordPath());

    GENINFFONT record;
    record.PARTIEENT = 99;
    record.PARTIEDEC = 0.5L;
    record.UNITEDEC = 7;
    const RecordFile file(recordPath());
    // The call may run in a child process, from which an exception would not reach this test, so a
    // failure comes back as its message and a success as an empty text.
    const OrdinaryUser::Outcome outcome = user.run(m_folder.path(), [&] {
        try {
            file.rewrite(record);
            return QString();
        } catch (const tavrel::Failure& failure) {
            return failure.message();
        }
    });
    if (outcome.kind == OrdinaryUser::Outcome::Kind::CannotBecomeIt)
        GTEST_SKIP() << "the rebuild cannot run as an ordinary user here: "
                     << outcome.reason.toStdString();
    ASSERT_EQ(outcome.kind, OrdinaryUser::Outcome::Kind::Ran) << outcome.reason.toStdString();

    EXPECT_EQ(outcome.output.toStdString(), QString::fromUtf16(rights.failure).toStdString());
    const bool rebuilt = QString::fromUtf16(rights.failure).isEmpty();
    EXPECT_EQ(readFile(recordPath()), rebuilt ? recordBytes(99, half, 7, '\0') : old);
    // A refused rewrite keeps the inode as well, hence sameFile is true for the read-only cases.
    EXPECT_EQ(inodeOf(recordPath()) == before, rights.sameFile);
    EXPECT_EQ(QDir(m_records).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"ValFt.inf"_s});
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RewriteAsOrdinaryUser,
    ::testing::Values(Rights{"FolderAndFileWritable", 0755, 0644, false, u"", false},
                      Rights{"OnlyTheFileWritable", 0555, 0644, false, u"", true},
                      Rights{"ReadOnlyFile", 0755, 0444, false, u"Accès refusé", true},
                      Rights{"ReadOnlyFileAndFolder", 0555, 0444, false, u"Accès refusé", true},
                      // Files may be made in the shared folder, but only their owner may replace
                      // the administrator's record file there; writing into it is allowed.
                      Rights{"SharedFolderOfAnother", 01777, 0666, true, u"", true}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Files may grow to 16 bytes in this process while it lives: the 32-byte record cannot be written.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // A write past the limit raises SIGXFSZ, which ends the process by default; with the
        // signal ignored the write fails with an error instead. It is ignored before the limit
        // drops, so there is no moment in between.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Only the soft limit drops: a process without privileges could not raise a lowered hard
        // limit again.
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in the order that lifts the limit first, while the signal is still ignored.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};
#endif

TEST_F(RecordFileTest, FailedRewriteLeavesTheOldFileWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: a full disk is shown by this process's file size limit";
#else
    const QByteArray old = recordBytes(12, half, 5, '\x33') + recordBytes(1, half, 1, '\0');
    writeFile(path(), old);
    GENINFFONT record;
    record.PARTIEENT = 99;
    QString message;
    {
        // The limit ends with this block, because it would also bind a test report that is
        // redirected to a file.
        const FileSizeLimit limit;
        try {
            file().rewrite(record);
        } catch (const tavrel::Failure& failure) {
            message = failure.message();
        }
    }
    EXPECT_EQ(message, u"Erreur d'écriture sur le disque"_s);
    // All 64 bytes must remain, so the write that broke off cannot have gone into the record file
    // itself; the next check shows that nothing else was left beside it.
    EXPECT_EQ(readFile(path()), old);
    EXPECT_EQ(filesInFolder(), QStringList{u"ValFt.inf"_s});
#endif
}

} // namespace
