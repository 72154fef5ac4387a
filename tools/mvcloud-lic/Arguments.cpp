/*
 * Turns the command line into Arguments, or into a Misuse for the first problem met. One pass
 * sorts the words into commands, options and operands. What depends on the command is checked
 * after it, because the command may stand behind its operands. The CommandSpec table gives both
 * the number of operands wanted and their names in the messages.
 */
#include "Arguments.h"

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

// An operand as a message names it when it is missing.
struct Operand {
    QStringView frenchName;
    QStringView englishName;
    QStringView french; // what it is
    QStringView english;
};
constexpr Operand Folder{u"DOSSIER", u"FOLDER", u"le dossier de Kestrova", u"Kestrova's folder"};
constexpr Operand Limit{u"LIMITE", u"LIMIT", u"le nombre de sauvegardes en ligne à garder",
                        u"the number of online backups to keep"};

// A command and the operands it takes; the account file's writing has no option of its own.
struct CommandSpec {
    QLatin1StringView option;
    std::optional<KeyCommand> keyCommand;
    // Filled from the front: parseArguments uses the number of operands given as the index of the
    // first one missing, so an empty slot must not come before a filled one.
    std::array<std::optional<Operand>, 2> operands;
    bool takesReplace = false;
};
// Kept out of Commands, so commandOf cannot find it; it applies when no command was named.
const CommandSpec WriteAccount{{}, std::nullopt, {Folder, Limit}};
const CommandSpec Commands[] = {
    {"--new-key"_L1, KeyCommand::New, {Folder, std::nullopt}, true},
    {"--take-key"_L1, KeyCommand::Take, {Folder, std::nullopt}, true},
    {"--show-key"_L1, KeyCommand::Show, {Folder, std::nullopt}},
};

// Answers a pointer into the static table, or null. The same option gives the same pointer each
// time, which lets parseArguments tell a repeated command from a second, different one.
const CommandSpec* commandOf(const QString& argument) {
    const auto found = std::find_if(std::cbegin(Commands), std::cend(Commands),
                                    [&](const CommandSpec& c) { return c.option == argument; });
    return found == std::cend(Commands) ? nullptr : &*found;
}

// "-3" is a limit, if a wrong one, not an option.
bool isOption(const QString& argument) {
    // "-" alone counts as an operand, and so does "-3", whose second character is a digit; "-x" is
    // an option.
    return argument.size() > 1 && argument.startsWith(u'-') && !argument[1].isDigit();
}

} // namespace

Misuse unknownOption(const QString& option) {
    return {u"option inconnue « %1 »."_s.arg(option), u"unknown option \"%1\"."_s.arg(option)};
}

std::variant<Arguments, Misuse> parseArguments(const QStringList& arguments) {
    Arguments parsed;
    // Looked for before the rest is read, so the help is shown even beside a mistake.
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        parsed.help = true;
        return parsed;
    }
    const CommandSpec* command = nullptr;
    QStringList operands;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!isOption(argument)) {
            operands << argument;
        } else if (const CommandSpec* named = commandOf(argument)) {
            // Naming the same command twice is accepted, as both pointers are equal.
            if (command != nullptr && command != named)
                return Misuse{
                    u"une seule commande à la fois : « %1 » ou « %2 »."_s.arg(command->option,
                                                                              argument),
                    u"one command at a time: \"%1\" or \"%2\"."_s.arg(command->option, argument)};
            command = named;
        } else if (argument == "--app-key"_L1) {
            if (parsed.appKey)
                return Misuse{u"--app-key est donné deux fois."_s, u"--app-key is given twice."_s};
            if (i + 1 == arguments.size())
                return Misuse{u"il manque la clé de l'application après --app-key."_s,
                              u"the app key is missing after --app-key."_s};
            // The next word is taken as it stands, even with a leading "-": after "--app-key
            // --replace" the key is "--replace" and nothing is replaced.
            parsed.appKey = arguments[++i];
        } else if (argument == "--replace"_L1) {
            // Whether the command allows it is judged after the loop, when the command is known.
            parsed.replace = true;
        } else {
            return unknownOption(argument);
        }
    }
    const CommandSpec& spec = command != nullptr ? *command : WriteAccount;
    if (parsed.appKey && command != nullptr)
        return Misuse{u"--app-key ne va pas avec « %1 »."_s.arg(command->option),
                      u"--app-key does not go with \"%1\"."_s.arg(command->option)};
    if (parsed.replace && !spec.takesReplace)
        return Misuse{u"--replace ne va qu'avec --new-key ou --take-key."_s,
                      u"--replace goes only with --new-key or --take-key."_s};
    // Two for the account file, one for each key command.
    const qsizetype wanted = std::count_if(spec.operands.cbegin(), spec.operands.cend(),
                                           [](const auto& operand) { return operand.has_value(); });
    if (operands.size() < wanted) {
        // With a folder alone, size() is 1 and operands[1] is the limit, the first operand not
        // given.
        const Operand& missing = *spec.operands[std::size_t(operands.size())];
        return Misuse{u"il manque %1, %2."_s.arg(missing.frenchName, missing.french),
                      u"%1 is missing, %2."_s.arg(missing.englishName, missing.english)};
    }
    // The arguments are not repeated: one of them may be a token typed where it does not belong.
    if (operands.size() > wanted) {
        QStringList french, english;
        for (qsizetype i = 0; i < wanted; ++i) {
            french << spec.operands[std::size_t(i)]->frenchName.toString();
            english << spec.operands[std::size_t(i)]->englishName.toString();
        }
        // The option brings its own space, so without one the text reads "mvcloud-lic DOSSIER
        // LIMITE" with no double space.
        const QString option = spec.option.isEmpty() ? QString() : spec.option + u' ';
        return Misuse{u"trop d'arguments : mvcloud-lic %1%2 n'en prend pas d'autre."_s.arg(
                          option, french.join(u' ')),
                      u"too many arguments: mvcloud-lic %1%2 takes no other."_s.arg(
                          option, english.join(u' '))};
    }
    parsed.keyCommand = spec.keyCommand;
    // value() answers an empty string past the end, so the limit stays empty for a key command.
    parsed.folder = operands.value(0);
    parsed.limit = operands.value(1);
    return parsed;
}

} // namespace kestrova::tools
