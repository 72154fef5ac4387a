// A backup's pair replaces an older one of the same name by renames, and a crash at any step
// leaves, once the next start has put right what it left, the older pair or the new one.
#include "kestrova/archive/PairPlacement.h"

#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/CrashLeftovers.h"

#include "ChildProcess.h"
#include "PosixCalls.h"
#include "SilentRestoreObserver.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::BackupMilestone;
using kestrova::archive::PlacementStep;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

using NoObserver = kestrova::testing::SilentRestoreObserver;

struct CrashCase {
    const char* label;
    std::optional<PlacementStep> step; // none: the child crashes while the archive is written
    bool newPair;                      // the new pair stands once the start has put things right
};

class PairPlacementTest : public ::testing::TestWithParam<CrashCase> {
protected:
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString archive() const { return at(u"backup/MvBcK 12-11-2018 20-59-00.zip"_s); }
    QStringList backupFolder() const {
        return QDir(at(u"backup"_s)).entryList(QDir::Files, QDir::Name);
    }
    void makeDataTree(const QByteArray& content) {
        for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
            writeFile(at(folder + u"/data.txt"_s), content + folder.toUtf8());
    }
    bool pairIsAccepted() {
        NoObserver observer;
        return kestrova::archive::acceptPair(archive(), archive() + u".ini"_s, observer);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_P(PairPlacementTest, ACrashLeavesTheOlderPairOrTheNewOne) {
    KESTROVA_SKIP_ON_WINDOWS(
        "a crash is a forked child killed at its step, and Windows has no fork");
    QDir().mkpath(at(u"backup"_s));
    makeDataTree("yesterday ");
    kestrova::archive::buildBackup(m_dir.path(), archive(), [](BackupMilestone) {});
    const QByteArray olderArchive = readFile(archive());
    const QByteArray olderSidecar = readFile(archive() + u".ini"_s);
    makeDataTree("today, longer than yesterday ");

    const auto child = kestrova::testing::runForked([&]() -> kestrova::testing::ChildExit {
        kestrova::archive::BackupOptions options;
        options.placement = [&](PlacementStep step) {
            if (GetParam().step == step)
                ::_exit(9);
        };
        kestrova::archive::buildBackup(
            m_dir.path(), archive(),
            [&](BackupMilestone milestone) {
                if (!GetParam().step && milestone == BackupMilestone::ExtraFilesAdded)
                    ::_exit(9);
            },
            options);
        return {0, {}};
    });
    ASSERT_EQ(child.exitCode, 9);
    // What the open dialog offers ("*zip") is the older archive alone, however far the child got.
    for (const QString& name : backupFolder()) {
        if (name.endsWith(u"zip"_s)) {
            EXPECT_EQ(name, QFileInfo(archive()).fileName());
        }
    }

    kestrova::archive::clearCrashLeftovers(m_dir.path());
    EXPECT_EQ(backupFolder(), (QStringList{QFileInfo(archive()).fileName(),
                                           QFileInfo(archive()).fileName() + u".ini"_s}));
    EXPECT_TRUE(pairIsAccepted());
    EXPECT_EQ(readFile(archive()) == olderArchive, !GetParam().newPair);
    EXPECT_EQ(readFile(archive() + u".ini"_s) == olderSidecar, !GetParam().newPair);
}

INSTANTIATE_TEST_SUITE_P(
    Crash, PairPlacementTest,
    ::testing::Values(CrashCase{"WhileTheArchiveIsWritten", {}, false},
                      CrashCase{"OnceBothAreWritten", PlacementStep::BothWritten, false},
                      CrashCase{"BetweenTheTwoRenames", PlacementStep::ArchivePlaced, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A sidecar left beside an archive it does not belong to is never put in place: the pair would
// then be a mix.
TEST(FinishPlacement, TakesOnlyAWholeSidecarOfTheArchiveInPlace) {
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"x.zip"_s);
    writeFile(archive, "the archive in place");
    writeFile(archive + u".ini"_s, "the older sidecar");
    const QByteArray otherSidecar =
        kestrova::archive::maskchars(kestrova::archive::md5Hex(archive + u".ini"_s)).toUtf8();
    const QString leftover = kestrova::archive::temporaryPath(archive + u".ini"_s);
    for (const QByteArray& text : {QByteArray(), QByteArray("cut"), otherSidecar}) {
        writeFile(leftover, text);
        EXPECT_FALSE(kestrova::archive::finishPlacement(leftover, archive)) << text.data();
        EXPECT_EQ(readFile(archive + u".ini"_s), "the older sidecar");
    }
    const QByteArray itsSidecar =
        kestrova::archive::maskchars(kestrova::archive::md5Hex(archive)).toUtf8();
    writeFile(leftover, itsSidecar);
    EXPECT_TRUE(kestrova::archive::finishPlacement(leftover, archive));
    EXPECT_EQ(readFile(archive + u".ini"_s), itsSidecar);
    EXPECT_FALSE(QFileInfo::exists(leftover));
}
