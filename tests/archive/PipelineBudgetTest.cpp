// One budget for what the backup pipeline holds: the waits it makes, and a backup that stays
// within it and gives every byte back.
#include "kestrova/archive/MemoryBudget.h"

#include "kestrova/archive/DeflatePiece.h"
#include "kestrova/archive/StagingCopy.h"
#include "kestrova/archive/StagingWalk.h"
#include "kestrova/archive/ZipWriter.h"

#include "TestFiles.h"
#include "ZipCheckers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::DeflateBlockSize;
using kestrova::archive::MemoryBudget;
using kestrova::archive::SourceFile;
using kestrova::archive::StagingCopy;
using kestrova::archive::StagingWalk;
using kestrova::archive::ZipWriter;
using kestrova::testing::writeFile;

namespace {

// A wait for room in a budget held almost whole, on its own thread; the test sees when it waits,
// as it asks whether it is stuck.
class Waiter {
public:
    explicit Waiter(MemoryBudget& budget, bool stuck = false)
        : m_thread([this, &budget, stuck] {
              m_took = budget.takeWhenHalfFree(10, [this, stuck] {
                  m_asked = true;
                  return stuck;
              });
          }) {
        while (!m_asked)
            std::this_thread::yield();
    }
    bool took() {
        m_thread.join();
        return m_took;
    }

private:
    std::atomic<bool> m_asked = false;
    bool m_took = false;
    std::thread m_thread;
};

} // namespace

TEST(MemoryBudget, AWaitForRoomEndsOnceHalfIsFree) {
    MemoryBudget budget(100);
    budget.take(90);
    Waiter waiter(budget);
    EXPECT_EQ(budget.held(), 90); // waiting, nothing taken
    budget.give(30);              // 60 + 10 does not fit in half
    budget.give(20);
    EXPECT_TRUE(waiter.took());
    EXPECT_EQ(budget.held(), 50);
    EXPECT_EQ(budget.peak(), 90);
}

TEST(MemoryBudget, AWaitThatCouldNeverEndTakesAtOnceAndAStopEndsEveryWait) {
    MemoryBudget stuck(100);
    stuck.take(100);
    EXPECT_TRUE(Waiter(stuck, true).took());
    EXPECT_EQ(stuck.held(), 110);

    MemoryBudget stopped(100);
    stopped.take(100);
    Waiter waiter(stopped);
    stopped.stop();
    EXPECT_FALSE(waiter.took());
    EXPECT_EQ(stopped.held(), 100);
    EXPECT_FALSE(stopped.takeWhenHalfFree(1, [] { return false; }));
}

// The copy keeps small files and the compression queues pieces, both out of one small budget: the
// most it holds is its bound plus one piece past it on each side, and all comes back.
TEST(PipelineBudget, ABackupStaysWithinItsBudgetAndGivesEveryByteBack) {
    QTemporaryDir dir;
    const QString data = dir.filePath(u"Patients"_s);
    for (int i = 0; i < 2000; ++i)
        writeFile(data + u"/Cat%1/fiche%2.txt"_s.arg(i % 7).arg(i),
                  QByteArray("fiche du patient ").repeated(200 + i % 300) + QByteArray::number(i));
    for (int i = 0; i < 3; ++i)
        writeFile(data + u"/scan%1.bin"_s.arg(i),
                  QByteArray(3 * DeflateBlockSize + i, char('a' + i)));
    const QString staging = dir.filePath(u"tempdata"_s);
    QDir().mkpath(staging);
    const QString archive = dir.filePath(u"backup.zip"_s);

    constexpr qint64 Bound = 2 * 1024 * 1024;
    MemoryBudget budget(Bound);
    {
        StagingCopy copy(staging, {{data, u"Patients"_s}}, false, {}, budget);
        copy.waitUntilListed();
        StagingWalk walk(staging, copy);
        ZipWriter writer = ZipWriter::create(archive, 2);
        writer.addFiles(
            staging, [&] { return walk.next(); }, {}, [] { return false; }, &budget);
        writer.close();
        EXPECT_TRUE(copy.finish().empty());
    }
    EXPECT_EQ(budget.held(), 0);
    EXPECT_GT(budget.peak(), Bound / 2); // the bound was reached
    // A block and its compressed form's slack, and a file kept while nothing else was.
    EXPECT_LE(budget.peak(), Bound + 2 * DeflateBlockSize + 64 * 1024);
    QString said;
    EXPECT_TRUE(kestrova::testing::unzipTest(archive, &said)) << said.toStdString();
}
