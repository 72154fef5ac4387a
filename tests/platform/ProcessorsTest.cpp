#include "kestrova/platform/Processors.h"
#include "kestrova/platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

using kestrova::platform::enterBackground;
using kestrova::platform::inBackground;
using kestrova::platform::usableProcessors;

namespace {

#ifdef __linux__
// Narrows the calling thread (the one sched_getaffinity asks about) to the first count
// processors it may use, and gives back the whole set at the end.
class NarrowedAffinity {
public:
    explicit NarrowedAffinity(int count) {
        CPU_ZERO(&m_before);
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &narrowed);
                ++taken;
            }
        }
        m_narrowed = sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
    }
    ~NarrowedAffinity() { sched_setaffinity(0, sizeof m_before, &m_before); }
    NarrowedAffinity(const NarrowedAffinity&) = delete;
    NarrowedAffinity& operator=(const NarrowedAffinity&) = delete;
    bool narrowed() const { return m_narrowed; }

private:
    cpu_set_t m_before;
    bool m_narrowed = false;
};
#endif

} // namespace

TEST(Processors, CountTheProcessorsTheProcessMayUseNotTheMachines) {
#ifdef __linux__
    const int all = usableProcessors();
    ASSERT_GE(all, 1);
    for (const int count : {1, 2, 3}) {
        if (count > all)
            continue;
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
