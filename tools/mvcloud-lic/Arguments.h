#pragma once

#include "KeyCommands.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace kestrova::tools {

// What the command line asks for.
struct Arguments {
    bool help = false;
    std::optional<KeyCommand> keyCommand; // none: write the account file
    QString folder;
    QString limit;                 // writing the account file only
    std::optional<QString> appKey; // writing the account file only
    bool replace = false;          // --new-key and --take-key only
};

// A command line that asks for nothing the tool does: what is wrong or missing, in one line of
// French and one of English.
struct Misuse {
    QString french;
    QString english;
};

Misuse unknownOption(const QString& option);

// Reads the arguments (without the program's name). Every argument that starts with "-" is an
// option and must be one of the tool's; the others are the operands of the command, in order.
// "--help" or "-h" anywhere asks for the help alone.
std::variant<Arguments, Misuse> parseArguments(const QStringList& arguments);

} // namespace kestrova::tools
