// What a backup archives of its staging copy: exactly what the copy made, whatever becomes of the
// staging folder meanwhile. The system's refusals bind an ordinary user only, so each backup runs
// as one.
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/platform/Error.h"

#include "ChildProcess.h"
#include "OrdinaryUser.h"
#include "TestFiles.h"
#include "ZipCheckers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::BackupMilestone;
using kestrova::archive::BackupOptions;
using kestrova::archive::buildBackup;
using kestrova::testing::OrdinaryUser;
using kestrova::testing::writeFile;

namespace {

// A backup that has not ended by then waits for ever.
constexpr unsigned HangSeconds = 120;

class StagingCopyTest : public ::testing::Test {
protected:
    QString base() const { return m_dir.path(); }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString archivePath() const { return at(u"backup/MvBcK test.zip"_s); }

    void makeDataFolders() {
        for (const QString& folder :
             {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s, u"backup"_s})
            QDir().mkpath(at(folder));
        writeFile(at(u"Logs/journal.log"_s), "log line\n");
        writeFile(at(u"Patients/Cat0/fiche.txt"_s), "fiche");
    }

    // Gives the base folder, with all it holds so far, to the user.
    void giveTheTreeTo(const OrdinaryUser& user) const {
        user.own(base());
        QDirIterator it(base(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            user.own(it.next());
    }

    // Runs the backup as the user; the outcome is "built, N left out" or the error's message.
    // Skips the test where no ordinary user can be had.
    QString backUpAs(const OrdinaryUser& user, const BackupOptions& options = {}) {
        const OrdinaryUser::Outcome outcome = user.run(base(), [&] {
            ::alarm(HangSeconds);
            try {
                const auto result = buildBackup(
                    base(), archivePath(), [](BackupMilestone) {}, options);
                return u"built, %1 left out"_s.arg(result.leftOut.size());
            } catch (const kestrova::platform::Error& error) {
                return error.message();
            }
        });
        if (outcome.kind == OrdinaryUser::Outcome::Kind::CannotBecomeIt)
            throw Skipped{outcome.reason};
        if (outcome.kind != OrdinaryUser::Outcome::Kind::Ran)
            return u"failed: "_s + outcome.reason;
        return outcome.output;
    }

    struct Skipped {
        QString reason;
    };

    QTemporaryDir m_dir;
};

void changeMode(const QString& path, mode_t mode) {
    ::chmod(QFile::encodeName(path).constData(), mode);
}

struct UnlistableCase {
    const char* label;
    QString folder; // in the data tree; its staging copy cannot be listed once the copy is in it
    int files;
    qsizetype fileSize;
};

void PrintTo(const UnlistableCase& c, std::ostream* out) {
    *out << c.label;
}

class UnlistableStagingTest : public StagingCopyTest,
                              public ::testing::WithParamInterface<UnlistableCase> {};

} // namespace

// The copy writes into the staging folder that it may not list: every file it made is archived
// all the same, and the backup ends, whatever the copy kept of them in memory.
TEST_P(UnlistableStagingTest, EveryFileCopiedIsArchived) {
    const UnlistableCase& c = GetParam();
    makeDataFolders();
    QStringList expected{u"Logs/journal.log"_s, u"Patients/Cat0/fiche.txt"_s};
    for (int i = 0; i < c.files; ++i) {
        const QString name = c.folder + u"/fiche%1.txt"_s.arg(i);
        writeFile(at(name), kestrova::testing::randomBytes(c.fileSize + i));
        expected.append(name);
    }
    const OrdinaryUser user;
    giveTheTreeTo(user);
    BackupOptions options;
    const QString staged = at(u"tempdata/"_s + c.folder);
    options.beforeFileCopy = [&](const QString& source) {
        if (source.contains(c.folder + u'/'))
            changeMode(staged, 0300); // written and entered, never listed
    };

    try {
        EXPECT_EQ(backUpAs(user, options), u"built, 0 left out"_s);
    } catch (const Skipped& skipped) {
        GTEST_SKIP() << skipped.reason.toStdString();
    }
    auto report = kestrova::testing::pythonZipCheck(archivePath());
    ASSERT_TRUE(report.ok) << report.output.toStdString();
    report.names.sort();
    expected.sort();
    EXPECT_EQ(report.names, expected);
    EXPECT_FALSE(QFileInfo::exists(at(u"tempdata"_s)));
}

INSTANTIATE_TEST_SUITE_P(
    StagingCopy, UnlistableStagingTest,
    ::testing::Values(UnlistableCase{"ThreeFilesInPatients", u"Patients/Illisible"_s, 3, 100},
                      // The last folder copied holds more small files than the copy keeps: the
                      // copy may wait for room only while the archive has files to take.
                      UnlistableCase{"LastFolderPastTheKeptBytes", u"Mvmtn/Illisible"_s, 160,
                                     40 * 1024}),
    [](const auto& info) { return std::string(info.param.label); });

// The staging copy of a large file (read again, not kept) that its owner may not read: the backup
// fails with the reason, and no archive lacking the file stays behind.
TEST_F(StagingCopyTest, AFileCopiedThatCannotBeReadBackEndsTheBackupWithoutAnArchive) {
    const OrdinaryUser user;
    if (!user.dropsPrivileges())
        GTEST_SKIP() << "the copy's owner could not read the source either";
    makeDataFolders();
    const QString large = at(u"Transfert/scan.bin"_s);
    writeFile(large, kestrova::testing::randomBytes(3 * 1024 * 1024));
    giveTheTreeTo(user);
    // Read through its group by the user, who owns its copy, with the same rights: write only.
    ASSERT_EQ(::lchown(QFile::encodeName(large).constData(), 0, user.gid()), 0);
    changeMode(large, 0240);

    QString said;
    try {
        said = backUpAs(user);
    } catch (const Skipped& skipped) {
        GTEST_SKIP() << skipped.reason.toStdString();
    }
    EXPECT_EQ(said, u"Impossible d'ouvrir le fichier \"%1\". Accès refusé."_s.arg(
                        at(u"tempdata/Transfert/scan.bin"_s)));
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    EXPECT_FALSE(QFileInfo::exists(archivePath() + u".ini"_s));
}

// A file an earlier run left in the staging folder, which this run cannot remove (another user's
// file in a shared folder): it is no data of this backup.
TEST_F(StagingCopyTest, ALeftoverThatCannotBeRemovedIsNotArchived) {
    const OrdinaryUser user;
    if (!user.dropsPrivileges())
        GTEST_SKIP() << "only root can leave a file that the user cannot remove";
    makeDataFolders();
    giveTheTreeTo(user);
    writeFile(at(u"tempdata/Patients/ancien.txt"_s), "deleted since");
    changeMode(at(u"tempdata"_s), 01777);
    changeMode(at(u"tempdata/Patients"_s), 01777);

    try {
        EXPECT_EQ(backUpAs(user), u"built, 0 left out"_s);
    } catch (const Skipped& skipped) {
        GTEST_SKIP() << skipped.reason.toStdString();
    }
    auto report = kestrova::testing::pythonZipCheck(archivePath());
    ASSERT_TRUE(report.ok) << report.output.toStdString();
    report.names.sort();
    EXPECT_EQ(report.names, (QStringList{u"Logs/journal.log"_s, u"Patients/Cat0/fiche.txt"_s}));
}
