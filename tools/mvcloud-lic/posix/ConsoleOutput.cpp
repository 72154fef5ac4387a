/*
 * Writes a line in the local 8-bit encoding and flushes it, so it appears before the tool waits
 * for input.
 */
#include "ConsoleOutput.h"

namespace kestrova::tools {

void writeConsoleLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace kestrova::tools
