// The restore's writer thread: what waits for it stays bounded, in bytes and in tasks.
#include "kestrova/archive/EntryOutput.h"

#include "kestrova/archive/MemoryBudget.h"
#include "kestrova/platform/Error.h"

#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::EntryOutput;
using Naming = kestrova::platform::StagedFile::Naming;
namespace budget = kestrova::archive::budget;
using namespace std::chrono_literals;

// The writer is held up (a FIFO stands at the temporary name it writes each file under, and waits
// for a reader) while an archive of many empty files is read: the reader waits once the budget's
// tasks wait, instead of queueing them all.
TEST(EntryOutput, WaitingTasksAreBoundedByCount) {
    QTemporaryDir dir;
    KESTROVA_SKIP_ON_WINDOWS("the writer is held up by a FIFO, which Windows has not");
    const QString fifo = dir.filePath(EntryOutput::temporaryName(0));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    constexpr std::size_t Files = 10 * budget::RestoreWriterTasks;
    std::atomic<std::size_t> given = 0; // tasks: an opening and a closing for each file
    std::atomic<bool> allGiven = false;
    {
        EntryOutput output(1, Naming::Temporary);
        std::thread reader([&] {
            for (std::size_t i = 0; i < Files; ++i) {
                output.open(dir.filePath(u"f%1"_s.arg(i)), {});
                output.close({}, std::nullopt);
                given += 2;
            }
            allGiven = true;
        });
        // Until the count stops growing, a second at most once it has.
        std::size_t seen = 0;
        for (int still = 0; still < 10 && !allGiven; std::this_thread::sleep_for(100ms)) {
            still = given == seen ? still + 1 : 0;
            seen = given;
        }
        EXPECT_FALSE(allGiven);
        // Those waiting, and those the writer took before it was held up.
        EXPECT_LE(given, 2 * budget::RestoreWriterTasks);
        // The writer goes on once the FIFO has a reader.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        reader.join();
        EXPECT_TRUE(output.finish().empty());
        ::close(fd);
    }
    EXPECT_EQ(given, 2 * Files);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"f%1"_s.arg(Files - 1))));
}

// Two writers: the first is held up (a FIFO stands at its temporary name) with part of a file taken
// and the rest of it waiting, while the second fails on the damaged file given after it. The first
// file is written all the same, as one writer alone would have written it; the failure is thrown.
TEST(EntryOutput, AFileGivenBeforeOneThatFailsIsWrittenWhole) {
    QTemporaryDir dir;
    KESTROVA_SKIP_ON_WINDOWS("the writer is held up by a FIFO, which Windows has not");
    const QString fifo = dir.filePath(EntryOutput::temporaryName(0));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QByteArray first(40, 'a');
    const auto crcOf = [](const QByteArray& data) {
        return quint32(
            crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    };
    const auto give = [](EntryOutput& output, const QByteArray& data) {
        for (const char byte : data) {
            auto piece = output.buffer(1);
            piece[0] = byte;
            output.write(std::move(piece), 1);
        }
    };
    QByteArray read;
    std::thread reader;
    {
        EntryOutput output(2, Naming::Temporary);
        // More tasks than wake a writer: it takes the first ones and waits at the FIFO.
        output.open(dir.filePath(u"a.txt"_s), {.compressedSize = quint64(first.size()),
                                               .size = quint64(first.size()),
                                               .crc = crcOf(first)});
        give(output, first.left(31));
        std::this_thread::sleep_for(200ms); // the writer takes those and waits at the FIFO
        give(output, first.mid(31));
        output.close({}, std::nullopt);
        // Its CRC-32 is not that of its bytes.
        output.open(dir.filePath(u"b.txt"_s), {.compressedSize = 1, .size = 1, .crc = 1});
        give(output, "b");
        output.close({}, std::nullopt);
        EXPECT_THROW(output.finish(), kestrova::platform::Error);
        reader = std::thread([&] {
            QFile tube(fifo);
            if (tube.open(QIODevice::ReadOnly))
                read = tube.readAll();
        });
    }
    reader.join();
    EXPECT_EQ(read, first);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"a.txt"_s))); // the FIFO, renamed once whole
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"b.txt"_s)));
}
