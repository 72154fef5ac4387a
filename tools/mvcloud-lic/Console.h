#pragma once

#include <QString>

#include <functional>

namespace kestrova::tools {

enum class Echo { Shown, Hidden };

// Where the tool reads and writes: the terminal in the program, the test's own functions in tests.
struct Console {
    // One line of standard input without its line end; the prompt is shown on a terminal only.
    std::function<QString(const char* prompt, Echo echo)> readLine;
    std::function<void(const QString& text)> out; // standard output, a line end added
    std::function<void(const QString& text)> err; // standard error, a line end added
};

} // namespace kestrova::tools
