#pragma once

#ifdef __linux__
#include <sched.h>

namespace kestrova::testing {

// Narrows the calling thread (the one sched_getaffinity asks about, and the one whose threads
// inherit it) to the first count processors it may use, and gives back the whole set at the end.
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

} // namespace kestrova::testing
#endif
