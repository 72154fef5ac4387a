#pragma once

#include <QString>

// What a test sets up through the system itself rather than through Qt: links as the system
// makes them (QFile::link makes a .lnk shortcut on Windows, an ordinary file), a file another
// program holds open, and whether the tests run under Wine.
namespace kestrova::testing {

// A symbolic link at link to target (a file or a folder). False when the system refuses.
bool makeSymbolicLink(const QString& target, const QString& link);
// A second name, link, for the file existing. False when the system refuses.
bool makeHardLink(const QString& existing, const QString& link);

// True under Wine (ntdll answers wine_get_version): what only Wine lacks is skipped there alone,
// so that the test still runs on Windows.
bool underWine();

// A file held open as another program would hold it: on Windows without sharing (share mode 0),
// so that nobody else opens, replaces or removes it until release. Linux has no such mode: there
// the file is merely open.
class HeldFile {
public:
    explicit HeldFile(const QString& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const noexcept { return m_held; }
    void release();

private:
    void* m_handle = nullptr;
    int m_fd = -1;
    bool m_held = false;
};

// Whether the system refuses to share a file another program holds (Windows does, Linux does
// not).
constexpr bool SystemHoldsFiles =
#ifdef _WIN32
    true;
#else
    false;
#endif

} // namespace kestrova::testing
