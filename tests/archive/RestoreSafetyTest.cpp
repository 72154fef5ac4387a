// A restore never leaves a file cut off or missing: a crash part-way, a volume too small, a link
// inside the data tree.
#include "kestrova/archive/ArchiveRestore.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/CrashLeftovers.h"
#include "kestrova/archive/EntryOutput.h"
#include "kestrova/archive/RestoreLog.h"
#include "kestrova/archive/RestoreMarker.h"

#include "ChildProcess.h"
#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::RestoreResult;
using kestrova::testing::dataOf;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// Numbers the progress calls from 1 and hands each number to the callback, which lets a test act
// at a chosen point of a restore. Without a callback nothing is counted.
class CountingObserver : public kestrova::archive::RestoreObserver {
public:
    explicit CountingObserver(std::function<void(int)> onEvent = {})
        : m_onEvent(std::move(onEvent)) {}
    void sidecarFound() override {}
    void safetyCopyStarted() override {}
    void safetyCopyDone() override {}
    void progress(const QString&, const kestrova::archive::TZipHeader&, qint64) override {
        if (m_onEvent)
            m_onEvent(++m_events);
    }

private:
    std::function<void(int)> m_onEvent;
    int m_events = 0;
};

constexpr int FilesPerFolder = 5;

// Holds a data tree, a source tree and the archive built from it under one temporary directory.
// The maps keep the contents of both trees from before the restore, as the reference for what each
// file may contain afterwards.
class RestoreSafetyTest : public ::testing::Test {
protected:
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString base() const { return at(u"mirovel"_s); }
    QString archive() const { return at(u"source/backup/MvBcK 12-11-2018 20-59-00.zip"_s); }
    kestrova::archive::Clock clock() const {
        return [] {
            return kestrova::testing::localMoment(2018, 11, 13, 9, 0, 0);
        };
    }

    // The same names in the data tree and in the archive, with other contents and sizes, some of
    // them large enough to be written in several pieces; or, onto a new machine, no data tree.
    void makeTrees(bool withData = true) {
        QDir().mkpath(base() + u"/backup"_s);
        // The two texts differ in length, 4 bytes against 9, so a file half replaced or not cut to
        // its new size matches neither snapshot.
        for (const auto& [root, content] :
             {std::pair{at(u"source"_s), QByteArray("new ")}, {base(), QByteArray("old data ")}}) {
            if (root == base() && !withData)
                continue;
            // File 2 of each folder is the large one: 200000 repeats give 800000 bytes in the
            // source and 1800000 in the data tree, plus the folder name. The others repeat the
            // text one to five times, and the folder name at the end tells equal file numbers
            // apart.
            for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
                for (int i = 0; i < FilesPerFolder; ++i)
                    writeFile(root + u'/' + folder + u"/f%1.txt"_s.arg(i),
                              content.repeated(i == 2 ? 200000 : 1 + i) + folder.toUtf8());
            writeFile(root + u"/index.inf"_s, content);
            QDir().mkpath(root + u"/backup"_s);
        }
        kestrova::archive::buildBackup(at(u"source"_s), archive(), [](auto) {});
        // Both snapshots must be taken before a restore changes the data tree. Without data, m_old
        // comes out with no archived file in it, which the crash test reads as "was not there
        // before".
        m_old = dataOf(base());
        m_new = dataOf(at(u"source"_s));
    }

    RestoreResult restore(const kestrova::archive::RestoreOptions& options = {}) {
        CountingObserver observer;
        return kestrova::archive::restoreArchive(base(), archive(), archive() + u".ini"_s, clock(),
                                                 observer, options);
    }

    QTemporaryDir m_dir;
    std::map<QString, QByteArray> m_old;
    std::map<QString, QByteArray> m_new;
};

} // namespace

// The child dies at a chosen progress event, its writer thread wherever it then was; over the
// practice's data, or onto a new machine.
class RestoreCrashTest : public RestoreSafetyTest,
                         public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(RestoreCrashTest, LeavesEachFileAsItWasOrRestoredAndTheMarkerSaysSo) {
    KESTROVA_SKIP_ON_WINDOWS(
        "a crash is a forked child killed at its step, and Windows has no fork");
    const auto [crashEvent, withData] = GetParam();
    // Built before the fork, so that the parent keeps the snapshots and the child works on the
    // same files.
    makeTrees(withData);
    const auto child = kestrova::testing::runForked([&]() -> kestrova::testing::ChildExit {
        // _exit ends the process without unwinding the stack or running destructors, so no cleanup
        // code gets a chance to run. Status 9 tells this death from a restore that reached its
        // end, which returns 0.
        CountingObserver observer([crashEvent](int event) {
            if (event == crashEvent)
                ::_exit(9);
        });
        kestrova::archive::restoreArchive(base(), archive(), archive() + u".ini"_s, clock(),
                                          observer);
        return {0, {}};
    });
    ASSERT_EQ(child.exitCode, 9);

    // The marker must already name the safety copy at the earliest crash tested, as that name is
    // how the old data can be found again.
    const std::optional<QString> safetyCopy = kestrova::archive::readRestoreMarker(base());
    ASSERT_TRUE(safetyCopy);
    EXPECT_TRUE(QFileInfo::exists(base() + u"/backup/"_s + *safetyCopy));
    // Must come before the snapshot, or temporary files left by the child would be counted among
    // the data.
    kestrova::archive::clearCrashLeftovers(base());
    const std::map<QString, QByteArray> after = dataOf(base());
    int restored = 0;
    // An archived file may be in one of three states: absent if it was absent before, equal to the
    // archive, or equal to the old data. A mixture of old and new bytes fails.
    for (const auto& [name, bytes] : m_new) {
        const auto now = after.find(name);
        const auto old = m_old.find(name);
        if (now == after.end()) {
            EXPECT_EQ(old, m_old.end()) << name.toStdString(); // only what was not there
            continue;
        }
        EXPECT_TRUE(now->second == bytes || (old != m_old.end() && now->second == old->second))
            << name.toStdString();
        restored += now->second == bytes ? 1 : 0;
    }
    // At least one of the 21 archived files (five in each of four folders, and index.inf) must
    // still be unrestored, or the crash came too late to prove anything.
    EXPECT_LT(restored, int(m_new.size()));
    // Nothing but the data tree, the marker and the backups: the temporary files went.
    QStringList others;
    for (const auto& item : after) {
        if (!m_new.contains(item.first))
            others.append(item.first);
    }
    EXPECT_EQ(others, QStringList{u"restauration-en-cours.txt"_s});
}

// Five crash points, each with and without existing data, make ten cases.
INSTANTIATE_TEST_SUITE_P(AtEvent, RestoreCrashTest,
                         ::testing::Combine(::testing::Values(1, 4, 9, 14, 20), ::testing::Bool()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so a case
                             // reads for example 14OverTheData.
                             return std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "OverTheData" : "OntoANewMachine");
                         });

TEST_F(RestoreSafetyTest, AWholeRestoreRemovesItsMarkerAndItsTemporaryFiles) {
    for (const bool withData : {true, false}) {
        SCOPED_TRACE(withData ? "over the data" : "onto a new machine");
        // Without this the second pass would find the first pass's restored data and would not be
        // a new machine.
        QDir(base()).removeRecursively();
        makeTrees(withData);
        ASSERT_TRUE(restore());
        EXPECT_FALSE(kestrova::archive::readRestoreMarker(base()));
        EXPECT_TRUE(dataOf(base()) == m_new);
    }
}

struct RoomCase {
    const char* label;
    qint64 spare; // bytes free beyond what the rule asks for
    bool restored;
};

class RestoreRoomTest : public RestoreSafetyTest, public ::testing::WithParamInterface<RoomCase> {};

// The rule: the entries' declared sizes, less those of the files they replace, plus the data
// tree's size for the safety copy.
TEST_P(RestoreRoomTest, IsRefusedBeforeAnythingChangesWhenItCannotFit) {
    makeTrees();
    // Both trees have the same file names, so m_old.at finds each one and the old sizes cancel
    // out: Logs/f0.txt adds 8 - 13 here and 13 below, leaving its 8 new bytes. The total is
    // therefore the size of the new data.
    qint64 needed = 0;
    for (const auto& [name, bytes] : m_new)
        needed += bytes.size() - m_old.at(name).size();
    for (const auto& [name, bytes] : m_old)
        needed += bytes.size();
    kestrova::archive::RestoreOptions options;
    // Stands in for the volume's real free space, and checks that the question is about the data
    // tree's own folder. The result is held at zero because spare may be far below -needed.
    options.freeSpace = [&](const QString& path) {
        EXPECT_EQ(path, base());
        return std::max<qint64>(needed + GetParam().spare, 0);
    };
    const RestoreResult result = restore(options);
    if (GetParam().restored) {
        EXPECT_EQ(result.outcome, RestoreResult::Outcome::Restored);
        return;
    }
    // A refusal has to come before the first write: the data are unchanged, no safety copy was
    // begun and no marker was set.
    EXPECT_EQ(result.outcome, RestoreResult::Outcome::NoRoom);
    EXPECT_TRUE(dataOf(base()) == m_old);
    EXPECT_TRUE(QDir(base() + u"/backup"_s).isEmpty());
    EXPECT_FALSE(kestrova::archive::readRestoreMarker(base()));
}

// The cases sit on both sides of the limit, one byte short and exactly enough. The 64-bit cast is
// needed because 1 shifted by 40 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Room, RestoreRoomTest,
                         ::testing::Values(RoomCase{"OneByteShort", -1, false},
                                           RoomCase{"Exactly", 0, true},
                                           RoomCase{"NothingFree", -(qint64(1) << 40), false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The backup does not follow links, so what lies behind one is in no safety copy: a restore never
// writes through one, and says each entry it left.
TEST_F(RestoreSafetyTest, NeverWritesThroughALinkInsideTheDataTree) {
    KESTROVA_SKIP_ON_WINDOWS("symbolic links need a privilege there; junctions are left unproven");
    makeTrees();
    const QString outside = at(u"outside"_s);
    // This name is also an entry of Mvmtn in the archive, so a restore that followed the folder
    // link would overwrite it.
    writeFile(outside + u"/f0.txt"_s, "outside the data tree");
    writeFile(outside + u"/file.txt"_s, "another file outside");
    // Two kinds of link are tried, one in place of a whole folder and one in place of a single
    // file. What was there is removed first, since QFile::link does not replace an existing file.
    QDir(base() + u"/Mvmtn"_s).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, base() + u"/Mvmtn"_s));
    QFile::remove(base() + u"/Logs/f1.txt"_s);
    ASSERT_TRUE(QFile::link(outside + u"/file.txt"_s, base() + u"/Logs/f1.txt"_s));

    const RestoreResult result = restore();
    // Entries left out because of a link do not make the restore fail; they are listed in the
    // result.
    ASSERT_TRUE(result);
    EXPECT_EQ(readFile(outside + u"/f0.txt"_s), "outside the data tree");
    EXPECT_EQ(readFile(outside + u"/file.txt"_s), "another file outside");
    // Following the folder link would also have created f1.txt to f4.txt here, which the contents
    // checked above would not show.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), (QStringList{u"f0.txt"_s, u"file.txt"_s}));
    EXPECT_TRUE(QFileInfo(base() + u"/Logs/f1.txt"_s).isSymLink());
    QStringList skipped;
    for (const kestrova::archive::SkippedEntry& entry : result.skipped) {
        skipped.append(entry.name);
        EXPECT_EQ(entry.reason, kestrova::archive::skipreason::throughALink());
    }
    QStringList expected{u"Logs/f1.txt"_s};
    for (int i = 0; i < FilesPerFolder; ++i)
        expected.append(u"Mvmtn/f%1.txt"_s.arg(i));
    // Sorted so that the check does not depend on the order in which entries were skipped;
    // expected is already in that order, Logs before Mvmtn.
    skipped.sort();
    EXPECT_EQ(skipped, expected);
    // An ordinary file beside the linked one is still restored, so a link holds back its own entry
    // and not the folder around it.
    EXPECT_EQ(readFile(base() + u"/Logs/f0.txt"_s), m_new.at(u"Logs/f0.txt"_s));
    EXPECT_TRUE(QFileInfo::exists(kestrova::archive::restoreLogPath(archive())));
}
