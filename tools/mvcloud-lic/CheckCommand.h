#pragma once

#include "Arguments.h"
#include "Console.h"

#include "kestrova/cloud/ServiceSettings.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace kestrova::tools {

inline constexpr int TooOld = 3;

// mvcloud-lic --check DOSSIER [NOM | FICHIER.zip | --all] [--key] [--max-age JOURS]
struct CheckArguments {
    QString folder;
    QString target; // a backup's name online or a local archive; empty: the newest online
    bool all = false;
    bool typedKey = false; // the key is read from the console instead of the account file
    std::optional<qint64> maxAge;
};

// Whether the arguments ask for a check ("--check" anywhere).
bool isCheckCommand(const QStringList& arguments);
std::variant<CheckArguments, Misuse> parseCheckArguments(const QStringList& arguments);

// The restore drill: proves that a backup restores, reading it through as a restore would
// without writing anything but one line a backup in "mvcloud-check.log" of the folder, and
// without changing anything online. Prints one line a backup, French then English; answers 0
// when every backup checked, 1 when one did not, 3 when they did but the newest is older than
// maxAge days.
int runCheck(const CheckArguments& arguments, const cloud::ServiceSettings& service,
             const Console& console);

} // namespace kestrova::tools
