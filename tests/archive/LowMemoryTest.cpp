// A backup and a restore that run out of memory, wherever that happens (an allocation, a stream's
// set-up, a thread's start): the work ends with "Mémoire insuffisante" and its usual clean-up,
// never with the process.
#include "kestrova/archive/ArchiveRestore.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/platform/Error.h"

#include "ChildProcess.h"
#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::BackupMilestone;
using kestrova::testing::randomBytes;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// From no room, where not even a thread's stack fits, to enough for the whole work. The children
// start from this test's process, which does no such work itself: what they need, they must map.
const std::vector<qint64> SpareBytes = {0,
                                        256 * 1024,
                                        2 * 1024 * 1024,
                                        8 * 1024 * 1024,
                                        16 * 1024 * 1024,
                                        32 * 1024 * 1024,
                                        64 * 1024 * 1024,
                                        256 * 1024 * 1024};

const QString OutOfMemory = u"Mémoire insuffisante"_s;

class NoRestoreObserver : public kestrova::archive::RestoreObserver {
public:
    void sidecarFound() override {}
    void safetyCopyStarted() override {}
    void safetyCopyDone() override {}
    void progress(const QString&, const kestrova::archive::TZipHeader&, qint64) override {}
};

// What a child says: the work's end, or the text the window would show.
QByteArray saidBy(const std::function<void()>& work) {
    try {
        work();
        return "done";
    } catch (...) {
        return kestrova::platform::currentFailureText().toUtf8();
    }
}

class LowMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
        // Small files, large ones in several blocks, and folders: every queue of the pipelines.
        for (int i = 0; i < 300; ++i)
            writeFile(at(u"Patients/Cat%1/fiche%2.txt"_s.arg(i % 10).arg(i)),
                      QByteArray("Consultation ").repeated(200 + i));
        for (int i = 0; i < 3; ++i)
            writeFile(at(u"Mvmtn/scan%1.bin"_s.arg(i)), randomBytes(3 * 1024 * 1024 + i));
        writeFile(at(u"Logs/journal.log"_s), "log line\n");
        QDir().mkpath(at(u"Transfert"_s));
        QDir().mkpath(at(u"backup"_s));
    }

    QString at(const QString& relative) const {
        return m_dir.filePath(relative);
    }
    QString archivePath() const {
        return at(u"backup/MvBcK test.zip"_s);
    }

    QTemporaryDir m_dir;
};

// Every file below root with its bytes, by relative path.
std::map<QString, QByteArray> filesOf(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(root).relativeFilePath(path)] = readFile(path);
    }
    return files;
}

} // namespace

TEST_F(LowMemoryTest, ABackupEndsWithTheMessageAndLeavesNoPartialArchive) {
    KESTROVA_SKIP_ON_WINDOWS("memory runs out in a forked child with a limited address space");
    int failed = 0;
    for (const qint64 spare : SpareBytes) {
        SCOPED_TRACE(spare);
        QFile::remove(archivePath());
        const auto child = kestrova::testing::runWithLittleMemory(spare, [&] {
            return saidBy([&] {
                kestrova::archive::buildBackup(m_dir.path(), archivePath(), [](BackupMilestone) {});
            });
        });
        ASSERT_EQ(child.exitCode, 0) << "the child did not end by itself";
        const QString said = QString::fromUtf8(child.output);
        if (said == u"done"_s) {
            EXPECT_EQ(kestrova::archive::md5Hex(archivePath()).size(), 32);
            continue;
        }
        ++failed;
        EXPECT_EQ(said, OutOfMemory);
        EXPECT_LE(QFileInfo(archivePath()).size(), 0) << "a partial archive stays behind";
        EXPECT_FALSE(QFileInfo::exists(archivePath() + u".ini"_s));
    }
    EXPECT_GT(failed, 0) << "no limit was low enough";
}

TEST_F(LowMemoryTest, ARestoreEndsWithTheMessageAndLeavesNoFileCutOff) {
    KESTROVA_SKIP_ON_WINDOWS("memory runs out in a forked child with a limited address space");
    const auto made = kestrova::testing::runInChild(kestrova::testing::NoFileSizeLimit, [&] {
        kestrova::archive::buildBackup(m_dir.path(), archivePath(), [](BackupMilestone) {});
        return QByteArray();
    });
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const std::map<QString, QByteArray> saved = filesOf(at(u"Mvmtn"_s));
    int failed = 0;
    for (const qint64 spare : SpareBytes) {
        SCOPED_TRACE(spare);
        // Each restore overwrites files of other bytes.
        for (const auto& [name, bytes] : saved)
            writeFile(at(u"Mvmtn/"_s + name), "changed since");
        const auto child = kestrova::testing::runWithLittleMemory(spare, [&] {
            return saidBy([&] {
                NoRestoreObserver observer;
                kestrova::archive::restoreArchive(
                    m_dir.path(), archivePath(), kestrova::archive::sidecarPath(archivePath()),
                    [] { return std::time_t(1700000000); }, observer);
            });
        });
        ASSERT_EQ(child.exitCode, 0) << "the child did not end by itself";
        const QString said = QString::fromUtf8(child.output);
        if (said != u"done"_s) {
            ++failed;
            EXPECT_EQ(said, OutOfMemory);
        }
        // Each file is either as it was or restored whole; none is cut off.
        for (const auto& [name, bytes] : filesOf(at(u"Mvmtn"_s)))
            EXPECT_TRUE(bytes == "changed since" || bytes == saved.at(name)) << name.toStdString();
        for (const QString& safety : QDir(at(u"backup"_s)).entryList({u"*.zip"_s}))
            if (at(u"backup/"_s + safety) != archivePath())
                QFile::remove(at(u"backup/"_s + safety));
    }
    EXPECT_GT(failed, 0) << "no limit was low enough";
}
