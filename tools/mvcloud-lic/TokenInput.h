#pragma once

#include "Console.h"

#include <QString>

namespace kestrova::tools {

// Reads one line from standard input, without its line end. On a terminal it first prompts on
// standard error; a hidden line (a token) is not echoed, so it is neither shown nor kept in a
// shell history.
QString readInputLine(const char* prompt, Echo echo);

} // namespace kestrova::tools
