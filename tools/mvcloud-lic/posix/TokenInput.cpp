/*
 * Reads one line from standard input, prompting only when it is a terminal. For hidden input, an
 * EchoOff object spans the read and restores the terminal on leaving.
 */
#include "TokenInput.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace kestrova::tools {

namespace {

// Turns the terminal's echo off for its lifetime.
class EchoOff {
public:
    EchoOff() {
        m_active = ::tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // m_active becomes true only if both calls succeed, so the destructor never restores
            // settings that were not saved. TCSAFLUSH also discards input typed before the prompt.
            m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (m_active) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
            // The user's Enter was not echoed, so the cursor is moved on here.
            std::fputs("\n", stderr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

bool inputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::string readLine() {
    std::string line;
    std::getline(std::cin, line);
    // Drops the carriage return of piped text with CRLF line ends.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

QString readInputLine(const char* prompt, Echo echo) {
    if (inputIsTerminal()) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        // Declared outside the if so that echo stays off until the line has been read.
        std::optional<EchoOff> quiet;
        if (echo == Echo::Hidden)
            quiet.emplace();
        return QString::fromStdString(readLine());
    }
    return QString::fromStdString(readLine());
}

} // namespace kestrova::tools
