#include "kestrova/archive/ArchiveRestore.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/platform/Error.h"

#include "TestFiles.h"
#include "ZipMakers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::maskchars;
using kestrova::archive::md5Hex;
using kestrova::archive::restoreArchive;
using kestrova::archive::TZipHeader;
using kestrova::archive::ZipProgress;
using kestrova::testing::rawZip;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

class RecordingObserver : public kestrova::archive::RestoreObserver {
public:
    void sidecarFound() override { ++sidecars; }
    void progress(const QString& fileName, const TZipHeader& header, qint64 position) override {
        wheel.push_back(m_progress.onEvent(fileName, header, position));
        names.push_back(fileName);
    }

    int sidecars = 0;
    std::vector<int> wheel;
    std::vector<QString> names;

private:
    ZipProgress m_progress;
};

struct FileState {
    QByteArray bytes;
    QDateTime lastWrite;
    bool operator==(const FileState&) const = default;
};

// Every file below root with its bytes and last-write time, by relative path.
std::map<QString, FileState> filesOf(const QString& root) {
    std::map<QString, FileState> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = {readFile(path), QFileInfo(path).lastModified()};
    }
    return files;
}

// A last-write time as an MS-DOS date and time keeps it: whole seconds, rounded down to even.
QDateTime dosResolution(const QDateTime& time) {
    const QTime t = time.time();
    return QDateTime(time.date(), QTime(t.hour(), t.minute(), t.second() / 2 * 2));
}

class ArchiveRestoreTest : public ::testing::Test {
protected:
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString source() const { return at(u"source"_s); }
    QString target() const { return at(u"target"_s); }
    QString archive() const { return at(u"source/backup/MvBcK 12-11-2018 20-59-00.zip"_s); }

    void makeDataTree() {
        const QDateTime odd(QDate(2019, 7, 14), QTime(9, 41, 27, 350));
        writeFile(source() + u"/Logs/2024/janvier.log"_s, "log line\n", odd);
        writeFile(source() + u"/Logs/.hidden-state"_s, "hidden", odd.addDays(-400));
        writeFile(source() + u"/Transfert/envoi.dat"_s, kestrova::testing::noise(150000),
                  odd.addSecs(3));
        writeFile(source() + u"/Patients/Cat0/Cmt/note.txt"_s, "note", odd.addSecs(1));
        writeFile(source() + u"/Patients/Cat1/Éléonore Müller.txt"_s, "accents", odd);
        writeFile(source() + u"/Patients/Cat2/vide.txt"_s, QByteArray(), odd);
        writeFile(source() + u"/Mvmtn/m.bin"_s, QByteArray("\x00\x01\x02", 3), odd);
        writeFile(source() + u"/destinataire.inf"_s, "dest", odd);
        writeFile(source() + u"/Index.inf"_s, "index", odd);
        writeFile(source() + u"/Confg.inf"_s, "never saved", odd);
    }

    void buildArchive() {
        QDir().mkpath(source() + u"/backup"_s);
        kestrova::archive::buildBackup(source(), archive(), [](auto) {});
    }

    bool restore(const QString& archivePath, const QString& sidecarPath) {
        return restoreArchive(target(), archivePath, sidecarPath, m_observer);
    }
    bool restore() { return restore(archive(), archive() + u".ini"_s); }

    QTemporaryDir m_dir;
    RecordingObserver m_observer;
};

TEST_F(ArchiveRestoreTest, BackupComesBackIdenticalIntoAnEmptyBaseFolder) {
    makeDataTree();
    buildArchive();
    QDir().mkpath(target());
    ASSERT_TRUE(restore());

    std::map<QString, FileState> expected;
    for (auto [name, state] : filesOf(source())) {
        if (name.startsWith(u"backup/"_s) || name == u"Confg.inf"_s)
            continue;
        state.lastWrite = dosResolution(state.lastWrite);
        expected[name] = state;
    }
    EXPECT_EQ(filesOf(target()), expected);
    EXPECT_EQ(m_observer.sidecars, 1);
    EXPECT_EQ(QFileInfo(target() + u"/Mvmtn"_s).isDir(), true);
    // The fix-up finds "Patients" for "patients" and adds the comment folders the archive lacks.
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(QFileInfo(target() + u"/Patients/Cat%1/Cmt"_s.arg(n)).isDir()) << n;
    EXPECT_FALSE(QFileInfo::exists(target() + u"/patients"_s));
}

TEST_F(ArchiveRestoreTest, ReplacesWhatTheArchiveHoldsAndLeavesTheRest) {
    makeDataTree();
    buildArchive();
    writeFile(target() + u"/Logs/2024/janvier.log"_s, "a newer and longer line that goes away\n");
    writeFile(target() + u"/Logs/2024/février.log"_s, "not in the archive");
    writeFile(target() + u"/PATIENTS/Cat9/dossier.txt"_s, "kept");
    writeFile(target() + u"/Confg.inf"_s, "local settings");
    ASSERT_TRUE(restore());
    EXPECT_EQ(readFile(target() + u"/Logs/2024/janvier.log"_s), "log line\n");
    EXPECT_EQ(readFile(target() + u"/Logs/2024/février.log"_s), "not in the archive");
    EXPECT_EQ(readFile(target() + u"/PATIENTS/Cat9/dossier.txt"_s), "kept");
    EXPECT_EQ(readFile(target() + u"/PATIENTS/Cat0/Cmt/note.txt"_s), "note");
    EXPECT_EQ(readFile(target() + u"/Confg.inf"_s), "local settings");
    EXPECT_FALSE(QFileInfo::exists(target() + u"/Patients"_s));
}

TEST_F(ArchiveRestoreTest, FixUpsCreateTheCommentFoldersWithoutAPatientsFolder) {
    QDir().mkpath(target());
    const QByteArray zip = rawZip({{.name = "Mvmtn/m.txt", .data = "m"}});
    writeFile(at(u"a.zip"_s), zip);
    writeFile(at(u"a.zip.ini"_s), maskchars(md5Hex(at(u"a.zip"_s))).toUtf8());
    ASSERT_TRUE(restore(at(u"a.zip"_s), at(u"a.zip.ini"_s)));
    for (int n = 0; n < 10; ++n)
        EXPECT_TRUE(QFileInfo(target() + u"/patients/Cat%1/Cmt"_s.arg(n)).isDir()) << n;
    EXPECT_TRUE(QFileInfo(target() + u"/Mvmtn/m.txt"_s).isFile());
}

// ---- The decision ----

struct DecisionCase {
    const char* label;
    // Prepares the pair from a good archive and its sidecar; returns the paths to restore.
    std::function<std::pair<QString, QString>(const QString& archive, const QString& sidecar)>
        prepare;
    bool restored;
    int sidecarsFound;
};

QByteArray maskedDigest(const QString& archive) {
    return maskchars(md5Hex(archive)).toUtf8();
}

std::vector<DecisionCase> decisionCases() {
    using Paths = std::pair<QString, QString>;
    return {
        {"MatchingPair",
         [](const QString& a, const QString& s) {
             return Paths{a, s};
         },
         true, 1},
        {"MissingSidecar",
         [](const QString& a, const QString& s) {
             QFile::remove(s);
             return Paths{a, s};
         },
         false, 0},
        {"SidecarOfAnotherArchive",
         [](const QString& a, const QString& s) {
             const QString other = a + u".other.zip"_s;
             writeFile(other, rawZip({{.name = "other.txt", .data = "other"}}));
             writeFile(s, maskedDigest(other));
             return Paths{a, s};
         },
         false, 1},
        {"ArchiveOneByteShorter",
         [](const QString& a, const QString& s) {
             QFile(a).resize(QFileInfo(a).size() - 1);
             return Paths{a, s};
         },
         false, 1},
        {"TextFileWithMadeUpSidecar",
         [](const QString& a, const QString& s) {
             writeFile(a, "a text file given the .zip ending\n");
             writeFile(s, maskedDigest(a));
             return Paths{a, s};
         },
         false, 1},
        {"SidecarWithByteOrderMark",
         [](const QString& a, const QString& s) {
             writeFile(s, "\xEF\xBB\xBF" + maskedDigest(a));
             return Paths{a, s};
         },
         false, 1},
        {"UpperCaseDigitsBeforeMasking",
         [](const QString& a, const QString& s) {
             writeFile(s, maskchars(md5Hex(a).toUpper()).toUtf8());
             return Paths{a, s};
         },
         false, 1},
        {"UnmaskedSidecar",
         [](const QString& a, const QString& s) {
             writeFile(s, md5Hex(a).toUtf8());
             return Paths{a, s};
         },
         false, 1},
        {"EmptySidecar",
         [](const QString& a, const QString& s) {
             writeFile(s, {});
             return Paths{a, s};
         },
         false, 1},
        {"SidecarWithLineFeed",
         [](const QString& a, const QString& s) {
             writeFile(s, maskedDigest(a) + "\n");
             return Paths{a, s};
         },
         true, 1},
        {"SidecarWithCarriageReturnAndMore",
         [](const QString& a, const QString& s) {
             writeFile(s, maskedDigest(a) + "\r\nsecond line");
             return Paths{a, s};
         },
         true, 1},
        {"ArchiveRenamedAlone",
         [](const QString& a, const QString&) {
             QFile::rename(a, a + u".renamed.zip"_s);
             return Paths{a + u".renamed.zip"_s, a + u".renamed.zip.ini"_s};
         },
         false, 0},
        {"ArchiveAndSidecarRenamedAlike",
         [](const QString& a, const QString& s) {
             QFile::rename(a, a + u".renamed.zip"_s);
             QFile::rename(s, a + u".renamed.zip.ini"_s);
             return Paths{a + u".renamed.zip"_s, a + u".renamed.zip.ini"_s};
         },
         true, 1},
        {"SidecarNameInAnotherCase",
         [](const QString& a, const QString& s) {
             QFile::rename(s, a + u".INI"_s);
             return Paths{a, s};
         },
         true, 1},
    };
}

class DecisionTest : public ArchiveRestoreTest,
                     public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, RestoresOnlyAMatchingZipArchive) {
    const QString a = at(u"pair/x.zip"_s);
    const QString s = at(u"pair/x.zip.ini"_s);
    writeFile(a, rawZip({{.name = "Logs/restored.txt", .data = "restored"}}));
    writeFile(s, maskedDigest(a));
    writeFile(target() + u"/kept.txt"_s, "kept");

    const auto [archivePath, sidecarPath] = GetParam().prepare(a, s);
    EXPECT_EQ(restore(archivePath, sidecarPath), GetParam().restored);
    EXPECT_EQ(m_observer.sidecars, GetParam().sidecarsFound);
    EXPECT_EQ(readFile(target() + u"/kept.txt"_s), "kept");
    // A refusal extracts nothing and makes no fix-up.
    const QStringList expected = GetParam().restored
                                     ? QStringList{u"Logs"_s, u"kept.txt"_s, u"patients"_s}
                                     : QStringList{u"kept.txt"_s};
    EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              expected);
}

INSTANTIATE_TEST_SUITE_P(Decision, DecisionTest, ::testing::ValuesIn(decisionCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ArchiveRestoreTest, SidecarWithoutItsArchiveIsTheOpenError) {
    const QString a = at(u"gone.zip"_s);
    writeFile(a + u".ini"_s, QByteArray("whatever"));
    try {
        restore(a, a + u".ini"_s);
        FAIL() << "no error";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_EQ(
            error.message(),
            u"Impossible d'ouvrir le fichier \"%1\". Le fichier spécifié est introuvable."_s.arg(
                a));
    }
    EXPECT_EQ(m_observer.sidecars, 1);
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(ArchiveRestoreTest, DamagedEntryAfterTheDecisionIsTheReadError) {
    const QString a = at(u"bad.zip"_s);
    writeFile(a, rawZip({{.name = "a.txt", .data = "a"},
                         {.name = "b.txt", .data = "b", .crc = 0xDEADBEEF}}));
    writeFile(a + u".ini"_s, maskedDigest(a));
    try {
        restore(a, a + u".ini"_s);
        FAIL() << "no error";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_EQ(error.message(), u"Erreur de lecture du fichier zip"_s);
    }
    EXPECT_EQ(readFile(target() + u"/a.txt"_s), "a");
    EXPECT_FALSE(QFileInfo::exists(target() + u"/b.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(target() + u"/patients"_s)); // no fix-up after a failure
}

// ---- The wheel ----

TEST(ZipProgress, WheelArithmetic) {
    const auto header = [](quint32 size) {
        TZipHeader h;
        h.UncompressedSize = size;
        return h;
    };
    const struct {
        const char* label;
        QString fileName;
        quint32 size;
        qint64 position;
        int wheel;
    } steps[] = {
        {"a new name starts at 0 whatever the position", u"/b/x"_s, 1000, 700, 0},
        {"same name: percent of the size", u"/b/x"_s, 1000, 700, 70},
        {"truncated toward zero", u"/b/x"_s, 3, 1, 33},
        {"just below the whole", u"/b/x"_s, 1000, 999, 99},
        {"the end", u"/b/x"_s, 1000, 1000, 100},
        {"64-bit: the product passes 32 bits", u"/b/x"_s, 0xFFFFFFFFu, 0xFFFFFFFFLL, 100},
        {"64-bit: the size is read unsigned", u"/b/x"_s, 0xFFFFFFFFu, 0x7FFFFFFFLL, 49},
        {"more than announced is passed on", u"/b/x"_s, 10, 30, 300},
        {"a name differing only in case is new", u"/b/X"_s, 10, 10, 0},
        {"zero size, nothing written", u"/b/X"_s, 0, 0, 0},
        {"zero size, bytes written", u"/b/X"_s, 0, 65536, 100},
    };
    ZipProgress progress;
    for (const auto& step : steps) {
        EXPECT_EQ(progress.onEvent(step.fileName, header(step.size), step.position), step.wheel)
            << step.label;
        EXPECT_EQ(progress.previousfilename(), step.fileName) << step.label;
    }
}

TEST_F(ArchiveRestoreTest, WheelFollowsEachEntryAndCarriesTheLastNameToTheNextRestore) {
    const QString a = at(u"one.zip"_s);
    writeFile(a, rawZip({{.name = "empty.txt", .data = {}}}));
    writeFile(a + u".ini"_s, maskedDigest(a));
    ASSERT_TRUE(restore(a, a + u".ini"_s));
    EXPECT_EQ(m_observer.wheel, std::vector<int>{0});
    EXPECT_EQ(QFileInfo(target() + u"/empty.txt"_s).size(), 0);
    // The same single empty entry again: its only event repeats the last name, with size 0.
    ASSERT_TRUE(restore(a, a + u".ini"_s));
    EXPECT_EQ(m_observer.wheel, (std::vector<int>{0, 0}));

    const QString b = at(u"two.zip"_s);
    writeFile(b, rawZip({{.name = "big.bin", .data = kestrova::testing::noise(200000)},
                         {.name = "small.txt", .data = "s", .method = 0}}));
    writeFile(b + u".ini"_s, maskedDigest(b));
    m_observer.wheel.clear();
    ASSERT_TRUE(restore(b, b + u".ini"_s));
    // big.bin: 0 at the start, then each 64 KiB refill, then the end; small.txt: one event, new.
    EXPECT_EQ(m_observer.wheel.front(), 0);
    EXPECT_EQ(m_observer.wheel[m_observer.wheel.size() - 2], 100);
    EXPECT_EQ(m_observer.wheel.back(), 0);
    EXPECT_TRUE(std::is_sorted(m_observer.wheel.begin(), m_observer.wheel.end() - 1));
    EXPECT_EQ(m_observer.wheel.size(), 6u); // 4 refills of 200 KB of noise, the end, small.txt
}

TEST_F(ArchiveRestoreTest, DataDescriptorEntriesDoNotFailTheWheel) {
    const QString a = at(u"stream.zip"_s);
    kestrova::testing::runPython(uR"(
import sys, zipfile
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(sys.argv[1], 'wb') as raw, zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('big.bin', bytes(range(256)) * 2000)
    z.writestr('empty.txt', b'')
)"_s,
                                 {a});
    writeFile(a + u".ini"_s, maskedDigest(a));
    ASSERT_TRUE(restore(a, a + u".ini"_s));
    // Local headers give no sizes: the wheel shows 0 at each start and 100 once bytes are there.
    EXPECT_EQ(m_observer.wheel.front(), 0);
    EXPECT_EQ(m_observer.wheel[m_observer.wheel.size() - 2], 100);
    EXPECT_EQ(m_observer.wheel.back(), 0);
    EXPECT_EQ(readFile(target() + u"/big.bin"_s).size(), 512000);
}

} // namespace
