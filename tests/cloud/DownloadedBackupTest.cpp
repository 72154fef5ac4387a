/*
 * Checks how a backup that was downloaded as an archive with its .ini sidecar takes the place of
 * the local pair. downloadFolder() names the folder under tempbck where the pair comes down, and
 * takeDownloadedBackup() then moves it into the backup folder, removes tempbck and returns the
 * path of the pair without its extension. Crash tests kill a forked child at chosen steps of that
 * move and run clearCrashLeftovers() as the next start would. The last test shows that unusable
 * names are refused before anything is written.
 */
#include "kestrova/cloud/DownloadedBackup.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/CrashLeftovers.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/platform/Error.h"

#include "ChildProcess.h"
#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::downloadFolder;
using kestrova::cloud::takeDownloadedBackup;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// The base folder is one level inside the temporary folder, so a test can also see whatever is
// written beside it.
class DownloadedBackup : public testing::Test {
protected:
    QTemporaryDir m_dir;
    QString base() const { return m_dir.filePath(u"mirovel"_s); }
    QString at(const QString& relative) const { return base() + u'/' + relative; }

    // Puts a finished download where takeDownloadedBackup() looks for it, with contents that
    // differ from the older files the tests write.
    void downloaded(const QString& name) const {
        writeFile(downloadFolder(base(), name) + u'/' + name + u".zip"_s, "the archive");
        writeFile(downloadFolder(base(), name) + u'/' + name + u".zip.ini"_s, "the sidecar");
    }
};

} // namespace

// Existing folders are found whatever their letter case and keep their own spelling, so "n" leads
// to TempBck/N. Once TempBck is gone, the path uses the lower-case tempbck and the name as given.
TEST_F(DownloadedBackup, ComesDownIntoItsOwnFolderOfTempbck) {
    QDir().mkpath(at(u"TempBck/N"_s));
    EXPECT_EQ(downloadFolder(base(), u"n"_s), at(u"TempBck/N"_s));
    QDir(at(u"TempBck"_s)).removeRecursively();
    EXPECT_EQ(downloadFolder(base(), u"N"_s), at(u"tempbck/N"_s));
}

TEST_F(DownloadedBackup, ReplacesTheLocalPairAndRemovesTempbck) {
    writeFile(at(u"backup/N.zip"_s), "older archive");
    // On Linux this is another file than N.zip.ini and would stay beside the new sidecar unless it
    // were looked for without regard to case.
    writeFile(at(u"backup/n.ZIP.ini"_s), "older sidecar, other letter case");
    downloaded(u"N"_s);

    EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(u"backup/N"_s));
    EXPECT_EQ(readFile(at(u"backup/N.zip"_s)), "the archive");
    EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)), "the sidecar");
    // One sidecar left: the older one replaced (Windows) or removed (Linux, where it is another).
    EXPECT_EQ(QDir(at(u"backup"_s)).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(base()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"backup"_s});
}

TEST_F(DownloadedBackup, UsesTheBackupFolderAsWindowsFindsItOrMakesIt) {
    for (const QString& existing : {u"Backup"_s, QString()}) {
        // Each round starts without a base folder; otherwise the second one, which expects the
        // folder to be made, would find the Backup of the first.
        QDir(base()).removeRecursively();
        if (!existing.isEmpty())
            QDir().mkpath(at(existing));
        downloaded(u"N"_s);
        const QString folder = existing.isEmpty() ? u"backup"_s : existing;
        EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(folder + u"/N"_s));
        EXPECT_EQ(readFile(at(folder + u"/N.zip.ini"_s)), "the sidecar");
    }
}

// The downloaded pair replaces the local one by the renames of a backup's pair: a crash at any
// step leaves, once the next start has put right what it left, the older pair or the new one.
class DownloadedBackupCrash : public DownloadedBackup,
                              public testing::WithParamInterface<kestrova::archive::PlacementStep> {
};

TEST_P(DownloadedBackupCrash, LeavesTheOlderPairOrTheNewOne) {
    KESTROVA_SKIP_ON_WINDOWS(
        "a crash is a forked child killed at its step, and Windows has no fork");
    // Computes the sidecar that belongs to an archive from its content, so the same archive gives
    // the same sidecar in tempbck and in backup.
    const auto sidecarOf = [](const QString& archive) {
        return kestrova::archive::maskchars(kestrova::archive::md5Hex(archive)).toUtf8();
    };
    writeFile(at(u"backup/N.zip"_s), "older archive");
    writeFile(at(u"backup/N.zip.ini"_s), sidecarOf(at(u"backup/N.zip"_s)));
    const QString folder = downloadFolder(base(), u"N"_s);
    writeFile(folder + u"/N.zip"_s, "the downloaded archive");
    writeFile(folder + u"/N.zip.ini"_s, sidecarOf(folder + u"/N.zip"_s));
    // Read before the child runs, as the child may move or remove the downloaded files.
    const QByteArray newSidecar = readFile(folder + u"/N.zip.ini"_s);

    const auto child = kestrova::testing::runForked([&]() -> kestrova::testing::ChildExit {
        // The callback is told of each step as it is reached. Leaving by _exit() runs no
        // destructors, so the child doesn't remove the temporary folder that the parent still has
        // to examine.
        takeDownloadedBackup(base(), u"N"_s, [](kestrova::archive::PlacementStep step) {
            if (step == GetParam())
                ::_exit(9);
        });
        return {0, {}};
    });
    // The child returns 0 if the step never came, so 9 proves that it died exactly there.
    ASSERT_EQ(child.exitCode, 9);
    kestrova::archive::clearCrashLeftovers(base());

    // Between the renames the new archive is already in place, so the recovery completes the new
    // pair; before them it keeps the older one.
    const bool renamed = GetParam() == kestrova::archive::PlacementStep::ArchivePlaced;
    EXPECT_EQ(readFile(at(u"backup/N.zip"_s)),
              renamed ? "the downloaded archive" : "older archive");
    // Whichever archive is left, the sidecar must be its own: a mixed pair would fail here.
    EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)), sidecarOf(at(u"backup/N.zip"_s)));
    EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)) == newSidecar, renamed);
    EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
}

INSTANTIATE_TEST_SUITE_P(Step, DownloadedBackupCrash,
                         testing::Values(kestrova::archive::PlacementStep::BothWritten,
                                         kestrova::archive::PlacementStep::ArchivePlaced),
                         [](const auto& info) {
                             // Only the two steps listed above are instantiated, so one comparison
                             // names both.
                             return info.param == kestrova::archive::PlacementStep::BothWritten
                                        ? std::string("BeforeTheRenames")
                                        : std::string("BetweenTheRenames");
                         });

// A name from the service that would lead out of tempbck or the backup folder makes no folder and
// sends no request: "..\x" once made the restore write beside the base folder.
TEST_F(DownloadedBackup, ANameThatLeavesItsFolderTouchesNothing) {
    kestrova::cloud::ServiceSettings settings;
    settings.rpcUrl = settings.contentUrl = u"https://127.0.0.1:1"_s; // never answers
    kestrova::cloud::CloudRequests requests(settings);
    // Made beforehand so that both listings at the end have a definite answer: the base folder is
    // there, alone and empty.
    QDir().mkpath(base());
    // Two names climb with a backslash, one is the parent folder itself, and NUL is a device name
    // on Windows.
    for (const QString& name : {u"..\\x"_s, u"..\\..\\x"_s, u".."_s, u"NUL"_s}) {
        EXPECT_THROW(kestrova::cloud::downloadBackup(requests, base(), name, {}),
                     kestrova::platform::Error)
            << name.toStdString();
        EXPECT_THROW(downloadFolder(base(), name), kestrova::platform::Error);
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"mirovel"_s});
    EXPECT_TRUE(QDir(base()).isEmpty());
}
