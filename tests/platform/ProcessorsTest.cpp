/*
 * Checks the processor count against a narrowed affinity, and background priority against the
 * thread that asks for it. Both change state outside the test, so one restores it by scope and the
 * other confines it to a worker thread.
 */
#include "kestrova/platform/Processors.h"
#include "kestrova/platform/ThreadPriority.h"

#include "NarrowedAffinity.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using kestrova::platform::enterBackground;
using kestrova::platform::inBackground;
using kestrova::platform::usableProcessors;

#ifdef __linux__
using kestrova::testing::NarrowedAffinity;
#endif

TEST(Processors, CountTheProcessorsTheProcessMayUseNotTheMachines) {
#ifdef __linux__
    const int all = usableProcessors();
    ASSERT_GE(all, 1);
    for (const int count : {1, 2, 3}) {
        if (count > all)
            continue;
        // Narrowing lasts for one turn of the loop; the check after the loop relies on its being
        // undone.
        const NarrowedAffinity affinity(count);
        ASSERT_TRUE(affinity.narrowed());
        EXPECT_EQ(usableProcessors(), count);
    }
    EXPECT_EQ(usableProcessors(), all);
#else
    GTEST_SKIP() << "narrowing a process's affinity is tested on Linux";
#endif
}

TEST(ThreadPriority, LowersTheCallingThreadAlone) {
    ASSERT_FALSE(inBackground());
    // Both flags start at the opposite of what is expected, so a worker that set neither would
    // fail the test.
    bool lowered = false;
    bool before = true;
    std::thread worker([&] {
        before = inBackground();
        enterBackground();
        lowered = inBackground();
    });
    worker.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(lowered);
    EXPECT_FALSE(inBackground());
}
