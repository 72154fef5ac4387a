/*
 * Checks backups and turns each result into a printed line, a log line and an exit code. runCheck
 * chooses between a local archive and the online service; Drill then has judge make an Outcome
 * from each BackupCheck, and report prints it, logs it and merges its code into m_code. judge must
 * read the log before report adds to it, or a backup would be compared with itself. Failures that
 * belong to no single backup go through reportGeneral.
 */
#include "CheckCommand.h"

#include "CheckLog.h"
#include "CheckText.h"
#include "KeyCommands.h"
#include "MvcloudLic.h"

#include "kestrova/cloud/AccountExpired.h"
#include "kestrova/cloud/BackupCheck.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/Retention.h"
#include "kestrova/platform/Error.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

constexpr qint64 SecondsADay = 24 * 60 * 60;

// Answers nothing unless the text is one to six ASCII digits: "", "-1" and "1.5" are refused.
// isDigit() alone would let through the digits of other scripts. Six digits make 999999 at most,
// so the conversion cannot overflow.
std::optional<qint64> wholeNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 6 || !std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.isDigit() && c.unicode() < 0x80;
        }))
        return std::nullopt;
    return text.toLongLong();
}

// One backup's outcome, as printed and logged.
struct Outcome {
    QString name;
    qint64 files = 0;
    CheckLine line;
    // Failed until judge decides otherwise.
    int code = Failed;
};

// One run of the check. It holds references to the arguments and the console, so both must outlive
// it.
class Drill {
public:
    Drill(const CheckArguments& arguments, const Console& console)
        : m_arguments(arguments), m_console(console) {}

    int runLocal(const QString& archivePath);
    int runOnline(const cloud::ServiceSettings& service);

private:
    // The names to check, newest first; empty with the failure reported when there is none.
    QStringList onlineNames(cloud::CloudRequests& requests);
    Outcome judge(CheckPlace place, const QString& name, const cloud::BackupCheck& check,
                  bool newest) const;
    // Prints and logs; answers the exit code so far.
    int report(const Outcome& outcome);
    int reportGeneral(const CheckLine& line);

    const CheckArguments& m_arguments;
    const Console& m_console;
    // The exit code so far; report alone changes it, and never back to Done.
    int m_code = Done;
};

// The first test that applies decides, in this order: the check did not succeed, the data folder
// is empty, the backup has shrunk, the backup is too old. An unusable backup is thus never
// reported as merely old.
Outcome Drill::judge(CheckPlace place, const QString& name, const cloud::BackupCheck& check,
                     bool newest) const {
    Outcome outcome{name, check.restoredFiles, {}, Failed};
    if (!check.checked()) {
        outcome.line = failedLine(place, name, failureReason(check));
        return outcome;
    }
    // An archive can read through well and still hold nothing of the data folder; that counts as a
    // failure.
    if (check.dataFolderFiles == 0) {
        outcome.line = failedLine(place, name, emptyReason());
        return outcome;
    }
    // Looked up by place, so local backups are compared with local ones and online with online.
    // With no earlier check there is nothing to compare, and the test is passed over.
    const std::optional<LoggedCheck> previous = lastChecked(m_arguments.folder, place);
    // Fails below half of the last count: after 1000 files, 499 fails and 500 passes. Doubling
    // avoids the rounding of a division: after 5 files, 2 fails because 4 is less than 5, while 5
    // / 2 would give 2 and let it pass.
    if (previous && check.restoredFiles * 2 < previous->files) {
        outcome.line = failedLine(
            place, name, shrunkReason(check.restoredFiles, previous->files, previous->date));
        return outcome;
    }
    const qint64 seconds = check.stored.secsTo(QDateTime::currentDateTimeUtc());
    // Days are rounded down, so 47 hours make 1 day. A stored time ahead of this machine's clock
    // would give a negative age and counts as 0.
    const CheckedFigures figures{place, name, check.restoredFiles, check.archiveSize,
                                 std::max<qint64>(0, seconds / SecondsADay)};
    // The limit itself is allowed: with 7, a backup of 7 days passes and one of 8 does not. Under
    // --all only the newest is held to it, since older backups are expected to exceed it. A named
    // or local backup is held to it too, as all is then false.
    if (m_arguments.maxAge && figures.days > *m_arguments.maxAge && (newest || !m_arguments.all)) {
        outcome.line = tooOldLine(figures, *m_arguments.maxAge, newest);
        outcome.code = TooOld;
        return outcome;
    }
    outcome.line = checkedLine(figures);
    outcome.code = Done;
    return outcome;
}

int Drill::report(const Outcome& outcome) {
    const QString text = outcome.line.french + u" / "_s + outcome.line.english;
    // A backup that is too old still restores, so its line goes to the ordinary output.
    if (outcome.code == Failed)
        m_console.err(text);
    else
        m_console.out(text);
    // A log that cannot be written is told on the console but leaves m_code alone: the backup's
    // own result stands.
    try {
        appendCheckLog(m_arguments.folder, QDateTime::currentDateTime(), outcome.name,
                       outcome.files, outcome.line.french);
    } catch (const platform::Error& error) {
        reportFailure(m_console,
                      u"impossible d'écrire le journal des vérifications : "_s + error.message(),
                      u"cannot write the log of the checks: "_s + error.message());
    }
    // Failed replaces any code, while TooOld replaces only Done. TooOld followed by Failed ends as
    // Failed, and Failed followed by TooOld stays Failed.
    if (outcome.code == Failed || (outcome.code == TooOld && m_code == Done))
        m_code = outcome.code;
    return m_code;
}

int Drill::reportGeneral(const CheckLine& line) {
    // "-" stands where the log has a backup's name.
    return report({u"-"_s, 0, line, Failed});
}

int Drill::runLocal(const QString& archivePath) {
    const QString name = QFileInfo(archivePath).fileName();
    try {
        // newest is false, yet the age is still judged, because --all cannot go with an archive's
        // name.
        return report(judge(CheckPlace::Local, name, cloud::checkLocalBackup(archivePath), false));
    } catch (const platform::Error& error) {
        return report({name, 0,
                       failedLine(CheckPlace::Local, name,
                                  {u"lecture impossible : "_s + error.message(),
                                   u"cannot be read: "_s + error.message()}),
                       Failed});
    }
}

// When the answer is empty, the failure is already reported and m_code is Failed, so runOnline has
// only to skip its loop and return.
QStringList Drill::onlineNames(cloud::CloudRequests& requests) {
    // A name given by the user goes to the check as typed, without asking for the listing.
    if (!m_arguments.target.isEmpty())
        return {m_arguments.target};
    const std::optional<cloud::FolderListing> listing = requests.listFolder();
    // 401 means the service refused the authorization; it is told apart so that the user looks at
    // the account and not at the list.
    if (!listing && requests.rstrspns1().statusCode() == 401) {
        reportGeneral({u"Vérification impossible : "_s + accountRefusedReason().french,
                       u"Cannot check: "_s + accountRefusedReason().english});
        return {};
    }
    const std::optional<QList<cloud::StoredBackup>> backups =
        listing ? cloud::backupsByAge(requests, *listing) : std::nullopt;
    if (!backups) {
        reportGeneral(
            {u"Vérification impossible : la liste des sauvegardes en ligne est illisible"_s,
             u"Cannot check: the list of online backups cannot be read"_s});
        return {};
    }
    QStringList names;
    // Walked from the end to get the newest first.
    for (auto backup = backups->crbegin(); backup != backups->crend(); ++backup) {
        // A half folder is never the newest; the whole drill checks it too.
        if (m_arguments.all || backup->whole())
            names.append(backup->name);
        // Without --all, the first whole backup found is enough.
        if (!m_arguments.all && !names.isEmpty())
            break;
    }
    if (names.isEmpty())
        reportGeneral({u"Aucune sauvegarde en ligne complète à vérifier"_s,
                       u"No whole online backup to check"_s});
    return names;
}

int Drill::runOnline(const cloud::ServiceSettings& service) {
    std::optional<cloud::CloudAccount> account;
    try {
        account = cloud::readCloudAccount(m_arguments.folder);
    } catch (const platform::Error& error) {
        // Told on the console only, whereas a missing account file, below, is also logged through
        // reportGeneral.
        return reportFailure(m_console, error.message(), u"the account file cannot be read."_s);
    }
    if (!account)
        return reportGeneral(
            {u"Vérification impossible : aucun fichier « mvcloud.lic » dans « %1 »"_s.arg(
                 m_arguments.folder),
             u"Cannot check: no \"mvcloud.lic\" in \"%1\""_s.arg(m_arguments.folder)});
    // The typed key takes the place of the file's before the state of that one is looked at, so
    // --key works even when the key in mvcloud.lic is unreadable.
    if (m_arguments.typedKey) {
        const std::optional<cloud::AccountKey> typed = readTypedKey(m_console);
        if (!typed)
            return Failed;
        account->key = *typed;
    } else if (account->key.state() == cloud::AccountKey::State::Unreadable) {
        return reportGeneral({u"Vérification impossible : "_s + cloud::UnreadableKeyText.toString(),
                              u"Cannot check: the encryption key of mvcloud.lic is unreadable"_s});
    }
    cloud::CloudRequests requests(service);
    requests.authorize(account->token);
    if (account->lasting())
        requests.keepAuthorized(account->appKey, account->refreshToken);
    // Two levels of handlers: the inner one keeps a failure to its own backup so that the next is
    // still checked, the outer one ends the drill.
    try {
        const QStringList names = onlineNames(requests);
        for (qsizetype i = 0; i < names.size(); ++i) {
            try {
                // The first name is taken as the newest only when the names come from the listing;
                // one given by the user may be of any age.
                report(judge(CheckPlace::Online, names[i],
                             cloud::checkOnlineBackup(requests, names[i], account->key),
                             i == 0 && m_arguments.target.isEmpty()));
            } catch (const cloud::AccountExpired&) {
                // A refused account would fail the remaining backups in the same way, so it leaves
                // the loop and is reported once.
                throw;
            } catch (const platform::Error& error) {
                report(
                    {names[i], 0,
                     failedLine(CheckPlace::Online, names[i], requestFailedReason(error.message())),
                     Failed});
            }
        }
    } catch (const cloud::AccountExpired&) {
        reportGeneral({u"Vérification impossible : "_s + accountRefusedReason().french,
                       u"Cannot check: "_s + accountRefusedReason().english});
    } catch (const platform::Error& error) {
        reportGeneral(
            {u"Vérification impossible : "_s + requestFailedReason(error.message()).french,
             u"Cannot check: "_s + requestFailedReason(error.message()).english});
    }
    return m_code;
}

// A local pair is named by an existing file ending in ".zip"; anything else is a name online.
bool namesLocalArchive(const QString& target) {
    // Both conditions count: a name ending in ".zip" with no such file is looked for online. A
    // relative path starts from the current directory, not from Kestrova's folder.
    return target.endsWith(u".zip"_s, Qt::CaseInsensitive) && QFileInfo(target).isFile();
}

} // namespace

bool isCheckCommand(const QStringList& arguments) {
    return arguments.contains(u"--check"_s);
}

// Options and operands may come in any order; the number of operands is judged at the end, because
// --all changes how many are allowed.
std::variant<CheckArguments, Misuse> parseCheckArguments(const QStringList& arguments) {
    CheckArguments parsed;
    QStringList operands;
    bool check = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto twice = [&] {
            return Misuse{u"%1 est donné deux fois."_s.arg(argument),
                          u"%1 is given twice."_s.arg(argument)};
        };
        if (argument == u"--check"_s) {
            if (check)
                return twice();
            check = true;
        } else if (argument == u"--all"_s || argument == u"--key"_s) {
            // One branch serves both options; the reference picks the field to test and set.
            bool& flag = argument == u"--all"_s ? parsed.all : parsed.typedKey;
            if (flag)
                return twice();
            flag = true;
        } else if (argument == u"--max-age"_s) {
            if (parsed.maxAge)
                return twice();
            if (i + 1 == arguments.size())
                return Misuse{u"il manque JOURS après --max-age."_s,
                              u"DAYS is missing after --max-age."_s};
            // Takes the next word whatever it is: in "--max-age --all", "--all" is refused as a
            // number and does not act as an option. 0 is accepted, and then a backup one day old
            // is too old.
            parsed.maxAge = wholeNumber(arguments[++i]);
            if (!parsed.maxAge)
                return Misuse{
                    u"--max-age attend un nombre entier de jours, pas « %1 »."_s.arg(arguments[i]),
                    u"--max-age takes a whole number of days, not \"%1\"."_s.arg(arguments[i])};
        } else if (argument.startsWith(u'-')) {
            // Unlike in parseArguments, "-" and "-3" count as options here and are refused.
            return unknownOption(argument);
        } else {
            operands.append(argument);
        }
    }
    if (operands.isEmpty())
        return Misuse{u"il manque DOSSIER, le dossier de Kestrova."_s,
                      u"FOLDER is missing, Kestrova's folder."_s};
    // --all leaves room for the folder alone, so a name or an archive beside it is one argument
    // too many.
    if (operands.size() > (parsed.all ? 1 : 2))
        return Misuse{u"trop d'arguments : mvcloud-lic --check DOSSIER [NOM | FICHIER.zip | --all] "
                      u"n'en prend pas d'autre."_s,
                      u"too many arguments: mvcloud-lic --check FOLDER [NAME | FILE.zip | --all] "
                      u"takes no other."_s};
    parsed.folder = operands[0];
    parsed.target = operands.value(1);
    return parsed;
}

int runCheck(const CheckArguments& arguments, const cloud::ServiceSettings& service,
             const Console& console) {
    // Comes first because the log is read and written in this folder.
    if (!QFileInfo(arguments.folder).isDir())
        return reportFailure(console, u"le dossier « %1 » n'existe pas."_s.arg(arguments.folder),
                             u"the folder \"%1\" does not exist."_s.arg(arguments.folder));
    Drill drill(arguments, console);
    // An empty target does not end in ".zip", so it goes online.
    if (namesLocalArchive(arguments.target))
        return drill.runLocal(arguments.target);
    return drill.runOnline(service);
}

} // namespace kestrova::tools
