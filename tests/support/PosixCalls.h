#pragma once

// The POSIX calls some tests make to set up what only a POSIX system has (FIFOs, hard and
// symbolic links made by hand, file modes, owners, alarms). On Windows they are declared here so
// that the tests build, and fail with ENOSYS: a test that needs one skips itself first with
// KESTROVA_SKIP_ON_WINDOWS and says why.

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef _WIN32

#define KESTROVA_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " << reason

// Windows has no user or group ids; the types keep the tests' interfaces one.
using uid_t = unsigned int;
using gid_t = unsigned int;

#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

namespace kestrova::testing::posix {

inline int unavailable() {
    errno = ENOSYS;
    return -1;
}

} // namespace kestrova::testing::posix

inline int mkfifo(const char*, int) {
    return kestrova::testing::posix::unavailable();
}
inline int link(const char*, const char*) {
    return kestrova::testing::posix::unavailable();
}
inline int lchown(const char*, uid_t, gid_t) {
    return kestrova::testing::posix::unavailable();
}
inline uid_t geteuid() {
    return 1000; // never root: Windows has no user whom file modes do not bind
}
inline unsigned alarm(unsigned) {
    return 0;
}
// MinGW's mkdir takes no mode.
inline int mkdir(const char* path, int) {
    return ::mkdir(path);
}

#else

#define KESTROVA_SKIP_ON_WINDOWS(reason) static_cast<void>(0)

#endif
