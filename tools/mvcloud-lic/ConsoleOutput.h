#pragma once

#include <QString>

#include <cstdio>

namespace kestrova::tools {

// Writes text and a line end to standard output or error: to a console in the form it shows
// accents right, elsewhere (a pipe, a file) as UTF-8.
void writeConsoleLine(std::FILE* stream, const QString& text);

} // namespace kestrova::tools
