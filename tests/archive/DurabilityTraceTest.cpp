// What a power cut could take is flushed before it is said done: a backup and a restore run in a
// child under strace, and the order of their flushes and renames is read from its trace.
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/EntryOutput.h"
#include "kestrova/archive/PairPlacement.h"
#include "kestrova/archive/StagedFolders.h"

#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::writeFile;

namespace {

// One system call of the trace: its name and the paths it names (a descriptor's path included).
struct Call {
    QString name;
    QStringList paths;
};

// Lines like `123 fdatasync(5</a/b.zip.kestrova-tmp>) = 0` or
// `123 renameat2(AT_FDCWD, "/a/x", AT_FDCWD, "/a/y", RENAME_NOREPLACE <unfinished ...>`.
std::vector<Call> callsOf(const QByteArray& trace) {
    static const QRegularExpression call(u"^\\d+\\s+(\\w+)\\((.*)"_s);
    static const QRegularExpression path(u"<([^<>]*)>|\"([^\"]*)\""_s);
    std::vector<Call> calls;
    for (const QByteArray& line : trace.split('\n')) {
        const QRegularExpressionMatch match = call.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        Call found{match.captured(1), {}};
        for (auto it = path.globalMatch(match.captured(2)); it.hasNext();) {
            const QRegularExpressionMatch named = it.next();
            found.paths.append(named.captured(1).isEmpty() ? named.captured(2) : named.captured(1));
        }
        calls.push_back(found);
    }
    return calls;
}

bool isRename(const QString& name) {
    return name.startsWith(u"rename"_s);
}

class Trace {
public:
    explicit Trace(std::vector<Call> calls) : m_calls(std::move(calls)) {}

    // The index of the first call (from from on) of that kind naming paths in that order.
    std::optional<std::size_t> find(const std::function<bool(const QString&)>& kind,
                                    const QStringList& paths, std::size_t from = 0) const {
        for (std::size_t i = from; i < m_calls.size(); ++i) {
            if (kind(m_calls[i].name) && m_calls[i].paths == paths)
                return i;
        }
        return std::nullopt;
    }
    std::optional<std::size_t> flush(const QString& path) const {
        return find([](const QString& name) { return name == u"fdatasync"_s; }, {path});
    }
    std::optional<std::size_t> folderFlush(const QString& path, std::size_t from) const {
        return find([](const QString& name) { return name == u"fsync"_s; }, {path}, from);
    }
    std::optional<std::size_t> rename(const QString& from, const QString& to) const {
        return find(isRename, {from, to});
    }
    // The calls that put restored files in place: renames from a name that matches the wildcard
    // pattern, and links of a file that has no name yet.
    std::vector<std::size_t> placements(const QString& pattern) const {
        const QRegularExpression name = QRegularExpression::fromWildcard(pattern);
        const auto temporary = [&](const QString& path) {
            return name.match(path.section(u'/', -1)).hasMatch();
        };
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < m_calls.size(); ++i) {
            const Call& call = m_calls[i];
            if (call.paths.isEmpty())
                continue;
            if ((isRename(call.name) && temporary(call.paths.first())) ||
                (call.name == u"linkat"_s && !temporary(call.paths.last())))
                found.push_back(i);
        }
        return found;
    }
    std::optional<std::size_t> first(const QString& call, std::size_t from = 0) const {
        for (std::size_t i = from; i < m_calls.size(); ++i) {
            if (m_calls[i].name == call)
                return i;
        }
        return std::nullopt;
    }
    std::optional<std::size_t> unlink(const QString& path) const {
        return find([](const QString& name) { return name.startsWith(u"unlink"_s); }, {path});
    }

private:
    std::vector<Call> m_calls;
};

class DurabilityTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        KESTROVA_SKIP_ON_WINDOWS(
            "strace watches the system calls of Linux; FlushFileBuffers before "
            "each rename is left unproven there");
        if (QStandardPaths::findExecutable(u"strace"_s).isEmpty())
            GTEST_SKIP() << "strace is not installed";
    }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }

    // Runs the probe under strace and returns its calls that succeeded.
    Trace traced(const QStringList& probeArguments) {
        const QString log = at(u"trace.txt"_s);
        QStringList arguments{u"-f"_s, u"-y"_s, u"-qq"_s, u"-z"_s, u"-s"_s, u"4096"_s, u"-e"_s,
                              u"trace=fdatasync,fsync,syncfs,rename,renameat,renameat2,linkat,"
                              u"unlink,unlinkat"_s,
                              u"-o"_s, log,
                              // The leak checker of a sanitized build cannot run under ptrace.
                              u"-E"_s, u"ASAN_OPTIONS=detect_leaks=0"_s,
                              QStringLiteral(DURABILITY_PROBE)};
        arguments += probeArguments;
        const auto run = kestrova::testing::run(u"strace"_s, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        QFile file(log);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Trace(callsOf(file.readAll()));
    }

    void makeDataTree(const QString& base, const QByteArray& content) {
        for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
            for (int i = 0; i < 3; ++i)
                writeFile(base + u'/' + folder + u"/f%1.txt"_s.arg(i), content + folder.toUtf8());
        writeFile(base + u"/index.inf"_s, content);
        QDir().mkpath(base + u"/backup"_s);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DurabilityTraceTest, ABackupIsOnTheDiskBeforeItsDigit) {
    const QString base = at(u"mirovel"_s);
    makeDataTree(base, "data ");
    const QString archive = base + u"/backup/MvBcK 12-11-2018 20-59-00.zip"_s;
    writeFile(archive, "an older archive");
    const Trace trace = traced({u"backup"_s, base, archive});

    const QString temporaryArchive = kestrova::archive::temporaryPath(archive);
    const QString temporarySidecar = kestrova::archive::temporaryPath(archive + u".ini"_s);
    const auto archiveFlushed = trace.flush(temporaryArchive);
    const auto sidecarFlushed = trace.flush(temporarySidecar);
    const auto archivePlaced = trace.rename(temporaryArchive, archive);
    const auto sidecarPlaced = trace.rename(temporarySidecar, archive + u".ini"_s);
    ASSERT_TRUE(archiveFlushed && sidecarFlushed && archivePlaced && sidecarPlaced);
    EXPECT_LT(*archiveFlushed, *archivePlaced);
    EXPECT_LT(*sidecarFlushed, *archivePlaced);
    EXPECT_LT(*archivePlaced, *sidecarPlaced);
    const auto folderFlushed = trace.folderFlush(base + u"/backup"_s, *sidecarPlaced);
    const auto digitFlushed = trace.flush(base + u"/transit"_s);
    ASSERT_TRUE(folderFlushed && digitFlushed);
    EXPECT_LT(*folderFlushed, *digitFlushed);
}

namespace {

// The safety copy is placed, then the marker is on the disk, before the first of the restored
// placements; every restored file is on the disk before the marker goes and the digit is written.
void expectRestoredBeforeItsDigit(const Trace& trace, const QString& base,
                                  const std::vector<std::size_t>& restored) {
    ASSERT_FALSE(restored.empty());
    const QString marker = base + u"/restauration-en-cours.txt"_s;
    const auto markerFlushed = trace.flush(marker);
    ASSERT_TRUE(markerFlushed);
    const auto markerListed = trace.folderFlush(base, *markerFlushed);
    ASSERT_TRUE(markerListed);
    EXPECT_LT(*markerListed, restored.front());
    const auto safetyCopyFolder = trace.first(u"fsync"_s);
    ASSERT_TRUE(safetyCopyFolder);
    EXPECT_LT(*safetyCopyFolder, *markerFlushed);
    const auto flushed = trace.first(u"syncfs"_s, restored.back());
    const auto markerRemoved = trace.unlink(marker);
    const auto digitFlushed = trace.flush(base + u"/transit"_s);
    ASSERT_TRUE(flushed && markerRemoved && digitFlushed);
    EXPECT_LT(*flushed, *markerRemoved);
    EXPECT_LT(*markerRemoved, *digitFlushed);
}

QString archiveOf(const QString& source) {
    const QString archive = source + u"/backup/a.zip"_s;
    kestrova::archive::buildBackup(source, archive, [](kestrova::archive::BackupMilestone) {});
    return archive;
}

} // namespace

TEST_F(DurabilityTraceTest, ARestoredTreeIsOnTheDiskBeforeItsDigit) {
    makeDataTree(at(u"source"_s), "new ");
    const QString archive = archiveOf(at(u"source"_s));
    const QString base = at(u"mirovel"_s);
    makeDataTree(base, "old, longer ");
    QFile::remove(base + u"/Mvmtn/f2.txt"_s); // restored where nothing stands
    const Trace trace = traced({u"restore"_s, base, archive});
    const std::vector<std::size_t> restored =
        trace.placements(kestrova::archive::EntryOutput::temporaryNames());
    EXPECT_EQ(restored.size(), 13u);
    expectRestoredBeforeItsDigit(trace, base, restored);
}

// Onto a new machine each data folder is placed whole, and index.inf on its own.
TEST_F(DurabilityTraceTest, ARestoreOntoANewMachineIsOnTheDiskBeforeItsDigit) {
    makeDataTree(at(u"source"_s), "new ");
    const QString archive = archiveOf(at(u"source"_s));
    const QString base = at(u"mirovel"_s);
    QDir().mkpath(base + u"/backup"_s);
    const Trace trace = traced({u"restore"_s, base, archive});
    const std::vector<std::size_t> restored =
        trace.placements(kestrova::archive::StagedFolders::temporaryNames());
    EXPECT_EQ(restored.size(), 5u);
    expectRestoredBeforeItsDigit(trace, base, restored);
}
