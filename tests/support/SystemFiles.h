#pragma once

#include <QString>

#include <memory>

// What a test sets up through the system itself rather than through Qt: links as the system
// makes them (QFile::link makes a .lnk shortcut on Windows, an ordinary file), a file another
// program holds open, and whether the tests run under Wine.
namespace kestrova::testing {

// A symbolic link at link to target (a file or a folder). False when the system refuses.
bool makeSymbolicLink(const QString& target, const QString& link);
// Whether symbolic links can be made here (tried once): Wine's CreateSymbolicLinkW answers yes and
// makes none, and Windows makes them only in developer mode or with the privilege to.
bool symbolicLinksWork();
inline constexpr const char* NoSymbolicLinks =
    "this system makes no symbolic link for the test (Wine's CreateSymbolicLinkW makes none; "
    "Windows needs developer mode or the privilege)";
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

// A file at path that is there but that nobody can open while this lives, whoever runs the test:
// a link to itself on Linux, a file held without sharing on Windows.
class UnopenableFile {
public:
    explicit UnopenableFile(const QString& path);
    bool made() const noexcept { return m_made; }

private:
    std::unique_ptr<HeldFile> m_held;
    bool m_made = false;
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
