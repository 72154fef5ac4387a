// The backup's threads: as many workers as the process may use processors (within the budget),
// and all of them, with the staging copy, below the practice's programs; the caller's thread and a
// safety copy's threads keep their priority.
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/MemoryBudget.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/Processors.h"
#include "kestrova/platform/ThreadPriority.h"

#include "NarrowedAffinity.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::BackupKind;
using kestrova::archive::BackupMilestone;
using kestrova::archive::BackupOptions;
using kestrova::archive::buildBackup;
using kestrova::archive::ZipWriter;
using kestrova::platform::inBackground;
using kestrova::testing::writeFile;

namespace {

// Each backup here is expected to call beforeFileCopy exactly this often, so the number serves
// both as the expected call count and to recognise the last file.
constexpr int Files = 40;

// Files go under Patients alone and the other folders stay empty, so the count of copied files
// depends on nothing but Files.
void makeDataTree(const QString& base) {
    for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Mvmtn"_s, u"backup"_s})
        QDir().mkpath(base + u'/' + folder);
    for (int i = 0; i < Files; ++i)
        writeFile(base + u"/Patients/fiche%1.txt"_s.arg(i), QByteArray("fiche ").repeated(500));
}

#ifdef __linux__
// The threads of this process whose nice value is at least that of the background.
int threadsInBackground() {
    int count = 0;
    // The kernel keeps one directory per thread here. A thread may end between the listing and the
    // open, so a stat that cannot be opened is passed over.
    for (const QString& task :
         QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/self/task/"_s + task + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the name in parentheses: the state is field 3, the nice value field 19.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The split starts at field 3, so index 16 is field 19. The size check guards the index
        // against a line cut short.
        if (fields.size() > 16 && fields[16].toInt() >= 10)
            ++count;
    }
    return count;
}
#endif

} // namespace

TEST(PipelineThreads, WorkersFollowTheProcessorsTheProcessMayUse) {
#ifdef __linux__
    // Affinity can only be narrowed, so a machine with one usable processor runs just the first
    // count.
    for (const int count : {1, 2}) {
        if (count > kestrova::platform::usableProcessors())
            continue;
        const kestrova::testing::NarrowedAffinity affinity(count);
        ASSERT_TRUE(affinity.narrowed());
        EXPECT_EQ(ZipWriter::defaultWorkers(),
                  std::min(count, kestrova::archive::budget::MaxWorkers));
    }
#endif
    EXPECT_EQ(ZipWriter::defaultWorkers(), std::min(kestrova::platform::usableProcessors(),
                                                    kestrova::archive::budget::MaxWorkers));
}

TEST(PipelineThreads, ABackupsThreadsRunInTheBackgroundAndTheCallersThreadDoesNot) {
    QTemporaryDir dir;
    makeDataTree(dir.path());
    // Read before the backup starts; only the Linux checks use it, hence the attribute.
    [[maybe_unused]] const int workers = ZipWriter::defaultWorkers();
    std::vector<bool> copyInBackground;
    [[maybe_unused]] int lowered = 0;
    BackupOptions options;
    // The hook records the priority of the thread that copies. The vector has no lock, so the
    // calls must not overlap.
    options.beforeFileCopy = [&](const QString&) {
        copyInBackground.push_back(inBackground());
#ifdef __linux__
        // The workers start beside the copy: the last file waits for them.
        if (int(copyInBackground.size()) == Files) {
            // One worker means no separate worker thread, so only the copy counts: 1 worker
            // expects 1 thread, 4 workers expect 5.
            const int expected = (workers > 1 ? workers : 0) + 1;
            // The copy is held here for at most 3000 waits of 10 ms, about 30 seconds. The
            // condition stores each reading in lowered, so the last one is still there for the
            // check after the backup.
            for (int tries = 0; tries < 3000 && (lowered = threadsInBackground()) < expected;
                 ++tries)
                QThread::msleep(10);
        }
#endif
    };
    buildBackup(
        dir.path(), dir.filePath(u"backup/a.zip"_s), [](BackupMilestone) {}, options);
    // Checked first because all_of is true for an empty vector.
    ASSERT_EQ(copyInBackground.size(), std::size_t(Files));
    EXPECT_TRUE(
        std::all_of(copyInBackground.begin(), copyInBackground.end(), [](bool b) { return b; }));
#ifdef __linux__
    EXPECT_EQ(lowered, (workers > 1 ? workers : 0) + 1);
#endif
    EXPECT_FALSE(inBackground());
}

TEST(PipelineThreads, ASafetyCopyKeepsItsPriority) {
    QTemporaryDir dir;
    makeDataTree(dir.path());
    std::vector<bool> copyInBackground;
    BackupOptions options;
    // The kind is the one option that differs from the test above, so it alone must account for
    // the other priority.
    options.kind = BackupKind::SafetyCopy;
    options.beforeFileCopy = [&](const QString&) {
        copyInBackground.push_back(inBackground());
    };
    buildBackup(
        dir.path(), dir.filePath(u"backup/a.zip"_s), [](BackupMilestone) {}, options);
    ASSERT_EQ(copyInBackground.size(), std::size_t(Files));
    EXPECT_TRUE(
        std::none_of(copyInBackground.begin(), copyInBackground.end(), [](bool b) { return b; }));
}
