#include "kestrova/platform/FreeMemory.h"

#include "PosixCalls.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t MiB = 1024 * 1024;

// The process's resident anonymous memory, in KiB.
long residentAnonymousKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.simplified().split(' ').value(1).toLong();
    }
    return -1;
}

} // namespace

// A pipeline's thread frees its buffers when its work ends: they leave the process, even after a
// larger block freed first, past which the allocator would otherwise keep every smaller one.
TEST(FreeMemory, LargeBlocksFreedByAThreadDoNotStayResident) {
    KESTROVA_SKIP_ON_WINDOWS("the resident figures read are Linux's");
    kestrova::platform::giveLargeBlocksBack();
    long held = 0;
    long after = 0;
    std::thread([&] {
        {
            const auto first = std::make_unique_for_overwrite<char[]>(8 * MiB);
            std::memset(first.get(), 1, 8 * MiB);
        }
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int n = 0; n < 64; ++n) {
            blocks.push_back(std::make_unique_for_overwrite<char[]>(256 * 1024));
            std::memset(blocks.back().get(), 1, 256 * 1024);
        }
        const auto later = std::make_unique_for_overwrite<char[]>(64); // above them all
        held = residentAnonymousKiB();
        blocks.clear();
        after = residentAnonymousKiB();
    }).join();
    ASSERT_GT(held, 0);
    EXPECT_LT(after, held - long(12 * MiB / 1024))
        << "16 MiB freed, " << held - after << " KiB given back";
}
