#include "TokenInput.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <windows.h>

namespace kestrova::tools {

namespace {

// Turns the console's echo off for its lifetime.
class EchoOff {
public:
    EchoOff(HANDLE console, DWORD mode) : m_console(console), m_saved(mode) {
        m_active = ::SetConsoleMode(m_console, m_saved & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
    }
    ~EchoOff() {
        if (m_active) {
            ::SetConsoleMode(m_console, m_saved);
            std::fputs("\n", stderr); // the line end typed was not echoed either
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    HANDLE m_console;
    DWORD m_saved;
    bool m_active = false;
};

// One line typed on the console, read as UTF-16 so that no code page stands between.
std::wstring readConsoleLine(HANDLE console) {
    std::wstring line;
    wchar_t c = 0;
    DWORD count = 0;
    while (::ReadConsoleW(console, &c, 1, &count, nullptr) && count == 1 && c != L'\n')
        line.push_back(c);
    if (!line.empty() && line.back() == L'\r')
        line.pop_back();
    return line;
}

// Piped input: UTF-8 bytes.
std::string readLine() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

QString readInputLine(const char* prompt, Echo echo) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode))
        return QString::fromStdString(readLine());
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    std::optional<EchoOff> quiet;
    if (echo == Echo::Hidden)
        quiet.emplace(input, mode);
    const std::wstring line = readConsoleLine(input);
    return QString::fromWCharArray(line.data(), qsizetype(line.size()));
}

} // namespace kestrova::tools
