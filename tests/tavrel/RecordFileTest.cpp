#include "tavrel/RecordFile.h"

#include "RecordBytes.h"
#include "TestFiles.h"
#include "tavrel/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;
using tavrel::GENINFFONT;
using tavrel::RecordFile;
using tavrel::testing::recordBytes;

namespace {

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
        return u"(no failure)"_s;
    }

    QStringList filesInFolder() const {
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_folder;
};

TEST_F(RecordFileTest, ReadsTheFirstOfSeveralRecords) {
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
    for (int size : {0, 1, 31}) {
        writeFile(path(), recordBytes(12, half, 5, '\0').left(size));
        EXPECT_EQ(readFailure(), u"Lecture au-delà de la fin du fichier"_s) << size;
    }
}

TEST_F(RecordFileTest, FileThatCannotBeOpenedForWritingIsDenied) {
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"ValFt.inf"_s));
    EXPECT_EQ(readFailure(), u"Accès refusé"_s);
}

TEST_F(RecordFileTest, RewriteLeavesExactlyOneRecord) {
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
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(RecordFileTest, RewriteCreatesTheFileAsAnyProgramWould) {
    const mode_t previous = umask(022);
    file().rewrite(GENINFFONT());
    umask(previous);
    EXPECT_EQ(modeOf(path()), mode_t(0644));
}

TEST_F(RecordFileTest, RewriteKeepsThePermissionsOfTheOldFile) {
    writeFile(path(), QByteArray(32, '\0'));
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

// Files may grow to 16 bytes in this process while it lives: the 32-byte record cannot be written.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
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

TEST_F(RecordFileTest, FailedRewriteLeavesTheOldFileWhole) {
    const QByteArray old = recordBytes(12, half, 5, '\x33') + recordBytes(1, half, 1, '\0');
    writeFile(path(), old);
    GENINFFONT record;
    record.PARTIEENT = 99;
    QString message;
    {
        const FileSizeLimit limit;
        try {
            file().rewrite(record);
        } catch (const tavrel::Failure& failure) {
            message = failure.message();
        }
    }
    EXPECT_EQ(message, u"Erreur d'écriture sur le disque"_s);
    EXPECT_EQ(readFile(path()), old);
    EXPECT_EQ(filesInFolder(), QStringList{u"ValFt.inf"_s});
}

} // namespace
