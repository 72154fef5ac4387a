#pragma once

#include <QString>

namespace kestrova::tools {

// Reads one line from standard input, without its line end. On a terminal it first prompts on
// standard error and turns the echo off, so the token is neither shown nor kept in a shell
// history.
QString readTokenLine(const char* prompt);

} // namespace kestrova::tools
