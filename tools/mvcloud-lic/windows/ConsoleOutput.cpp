#include "ConsoleOutput.h"

#include <windows.h>

namespace kestrova::tools {

// A console takes UTF-16 through WriteConsoleW, whatever its code page; a pipe or a file gets
// UTF-8, which the tests and other programs read.
void writeConsoleLine(std::FILE* stream, const QString& text) {
    std::fflush(stream);
    const HANDLE handle = ::GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        const QString line = text + u'\n';
        DWORD written = 0;
        ::WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(line.utf16()), DWORD(line.size()),
                        &written, nullptr);
        return;
    }
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace kestrova::tools
