/*
 * Turns the command line into one action and an exit code. Tool::run sends check commands to
 * runCheck and key commands to runKeyCommand; otherwise it writes an account file, from an access
 * token typed in or from an authorisation code exchanged with the service. On that last path the
 * limit and app key are checked first, then the key already in the file is fetched, then the user
 * is asked for input, and the file is written last, so a failure before that leaves the existing
 * file alone. Messages go out in French and English through the Console given by the caller.
 */
#include "MvcloudLic.h"

#include "Arguments.h"
#include "CheckCommand.h"
#include "KeyCommands.h"
#include "Pkce.h"

#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/TokenRoute.h"
#include "kestrova/platform/Error.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

// Printed as it stands by --help. The French and English halves say the same things and the usage
// lines appear in both, so a new option must be added in each. In this raw literal a closing
// parenthesis directly followed by a double quote ends the text, so that pair cannot be used
// inside it.
const QString Help = uR"(Utilisation : mvcloud-lic DOSSIER LIMITE
              mvcloud-lic --app-key CLÉ DOSSIER LIMITE
              mvcloud-lic --new-key [--replace] DOSSIER
              mvcloud-lic --take-key [--replace] DOSSIER
              mvcloud-lic --show-key DOSSIER
              mvcloud-lic --check DOSSIER [NOM | FICHIER.zip | --all] [--key] [--max-age JOURS]
Usage: mvcloud-lic FOLDER LIMIT
       mvcloud-lic --app-key KEY FOLDER LIMIT
       mvcloud-lic --new-key [--replace] FOLDER
       mvcloud-lic --take-key [--replace] FOLDER
       mvcloud-lic --show-key FOLDER
       mvcloud-lic --check FOLDER [NAME | FILE.zip | --all] [--key] [--max-age DAYS]

Français
  Écrit le fichier de compte en ligne « mvcloud.lic » de Kestrova dans DOSSIER (le
  dossier de Kestrova, à côté de son exécutable). LIMITE est le nombre de sauvegardes en
  ligne à garder (un entier, 1 ou plus). Le fichier est écrit masqué, en UTF-8, avec des
  fins de ligne LF, lisible par son seul propriétaire ; un fichier existant est remplacé.
  Connexion durable (conseillée) : avec --app-key et la clé de l'application (App key de
  la console du service), l'outil affiche une adresse ; ouvrez-la, autorisez l'application
  et collez le code affiché. L'outil l'échange contre un jeton de rafraîchissement, que
  Kestrova utilise pour renouveler seul son accès.
  Sans --app-key, le jeton d'accès du compte est lu sur l'entrée standard, jamais sur la
  ligne de commande, pour qu'il ne reste pas dans l'historique du terminal ; au clavier il
  n'est pas affiché. Un tel jeton expire après quelques heures.
  Chiffrement des sauvegardes en ligne (facultatif) : --new-key crée une clé, l'écrit en
  cinquième ligne d'un « mvcloud.lic » existant et écrit à côté une fiche de secours à
  imprimer et ranger loin de l'ordinateur ; --take-key reprend la clé d'une fiche (un
  nouvel ordinateur qui doit restaurer d'anciennes sauvegardes), tapée ou collée sans être
  affichée ; --show-key affiche le destinataire public de la clé installée. La clé reste
  dans le fichier quand l'outil le réécrit.
  Changer de clé : --new-key et --take-key refusent de remplacer une autre clé déjà
  installée ; avec --replace, ils la remplacent. Les sauvegardes faites avec l'ancienne
  clé ne se déchiffrent plus qu'avec l'ancienne fiche de secours : gardez-la.
  Vérification (exercice de restauration) : --check télécharge la dernière sauvegarde en
  ligne complète (ou NOM, ou toutes avec --all, ou la paire locale FICHIER.zip), la
  déchiffre, contrôle sa somme de contrôle et chaque fichier de l'archive, sans rien
  restaurer ni changer, et ajoute une ligne à « mvcloud-check.log ». Avec --key, la clé est
  tapée depuis la fiche de secours au lieu d'être lue dans le fichier. Code de sortie : 0
  vérifiée, 1 non vérifiée, 2 mauvais usage, 3 vérifiée mais plus vieille que JOURS jours.
  Exemples (Windows) :  mvcloud-lic --app-key k7x2p9q4w8e1r5t C:\Mirovel 5
                        mvcloud-lic --new-key C:\Mirovel
                        mvcloud-lic --take-key C:\Mirovel
                        mvcloud-lic --check C:\Mirovel --max-age 8
  Exemples (Linux) :    mvcloud-lic --app-key k7x2p9q4w8e1r5t /opt/mirovel 5
                        mvcloud-lic /opt/mirovel 5
                        mvcloud-lic --new-key /opt/mirovel

English
  Writes Kestrova's cloud account file "mvcloud.lic" into FOLDER (Kestrova's folder,
  beside its executable). LIMIT is the number of online backups to keep (a whole number,
  1 or more). The file is written masked, in UTF-8 with LF line ends, readable by its owner
  only; an existing file is replaced.
  Lasting connection (recommended): with --app-key and the application's key (the App key
  of the service's console), the tool prints an address; open it, allow the app and paste
  the code it shows. The tool exchanges it for a refresh token, with which Kestrova renews
  its access by itself.
  Without --app-key, the account's access token is read from standard input, never from the
  command line, so that it does not stay in the shell history; typed at a terminal it is
  not shown. Such a token expires after a few hours.
  Encrypting online backups (optional): --new-key makes a key, writes it as the fifth line
  of an existing "mvcloud.lic" and writes beside it a recovery sheet to print and keep away
  from the computer; --take-key takes back the key of a sheet (a new computer that must
  restore older backups), typed or pasted without being shown; --show-key prints the
  public recipient of the installed key. The key stays in the file when the tool writes
  it again.
  Changing the key: --new-key and --take-key refuse to replace another key already
  installed; with --replace they replace it. Backups made with the old key can then be
  decrypted only with the old recovery sheet: keep it.
  Checking (a restore drill): --check downloads the newest whole online backup (or NAME,
  or all of them with --all, or the local pair FILE.zip), decrypts it, checks its checksum
  and every file of the archive, restoring and changing nothing, and adds a line to
  "mvcloud-check.log". With --key, the key is typed from the recovery sheet instead of
  read from the file. Exit code: 0 checked, 1 not checked, 2 wrong use, 3 checked but
  older than DAYS days.
  Examples (Windows):  mvcloud-lic --app-key k7x2p9q4w8e1r5t C:\Mirovel 5
                       mvcloud-lic --new-key C:\Mirovel
                       mvcloud-lic --take-key C:\Mirovel
                       mvcloud-lic --check C:\Mirovel --max-age 8
  Examples (Linux):    mvcloud-lic --app-key k7x2p9q4w8e1r5t /opt/mirovel 5
                       mvcloud-lic /opt/mirovel 5
                       mvcloud-lic --new-key /opt/mirovel)"_s;

// A whole number of backups, 1 or more, written in plain decimal digits.
bool isLimit(const QString& text) {
    // At most 9 digits, so the largest limit, 999999999, still fits a 32-bit integer. Refusing a
    // leading zero rules out "0" itself as well as "05".
    if (text.isEmpty() || text.size() > 9 || text.startsWith(u'0'))
        return false;
    // isDigit also accepts the decimal digits of other scripts, such as Arabic-Indic ones; the
    // bound at 0x80 leaves only 0 to 9. A sign, a space or a decimal point fails too.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

// An OAuth error code as the service names it; anything else is not shown as it came.
QString errorCodeText(const QString& code) {
    // Up to 40 lower-case letters and underscores pass, so "invalid_client" is shown as it is,
    // while "Bad Request", an empty code or a longer text becomes "?". Control characters in an
    // answer thus never reach the terminal.
    const bool plain = !code.isEmpty() && code.size() <= 40 &&
                       std::all_of(code.cbegin(), code.cend(),
                                   [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'_'; });
    return plain ? code : u"?"_s;
}

// One run of the tool. The two account functions and write report their own failures through fail,
// so run only has to turn an empty result into Failed. No state changes between calls: what is
// learned is passed on as arguments and results.
class Tool {
public:
    Tool(const cloud::ServiceSettings& service, const Console& console)
        : m_service(service), m_console(console) {}

    int run(const QStringList& arguments);

private:
    int fail(const QString& french, const QString& english) const {
        return reportFailure(m_console, french, english);
    }

    std::optional<cloud::CloudAccount> accessTokenAccount(const QString& limit) const;
    std::optional<cloud::CloudAccount> lastingAccount(const QString& limit,
                                                      const QString& appKey) const;
    int write(const QString& folder, const cloud::CloudAccount& account) const;

    // References, not copies: the settings and the console must outlive the Tool. runMvcloudLic
    // sees to that by using a temporary Tool within a single call.
    const cloud::ServiceSettings& m_service;
    const Console& m_console;
};

int Tool::run(const QStringList& arguments) {
    // Shared by both parsers: points to --help after the message and returns Misused, so that a
    // wrong command line has its own exit code, apart from Failed.
    const auto misused = [this](const Misuse& misuse) {
        m_console.err(u"mvcloud-lic : "_s + misuse.french + u" Voyez mvcloud-lic --help."_s);
        m_console.err(u"mvcloud-lic: "_s + misuse.english + u" See mvcloud-lic --help."_s);
        return Misused;
    };
    // Looked for anywhere in the arguments and before the check command is recognised, so "--check
    // --help" goes to parseArguments instead of starting a check.
    const bool help = arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s);
    if (!help && isCheckCommand(arguments)) {
        const std::variant<CheckArguments, Misuse> check = parseCheckArguments(arguments);
        if (const Misuse* misuse = std::get_if<Misuse>(&check))
            return misused(*misuse);
        // Leaves before the folder test below, so the check command has to deal with its folder
        // itself.
        return runCheck(std::get<CheckArguments>(check), m_service, m_console);
    }
    const std::variant<Arguments, Misuse> read = parseArguments(arguments);
    if (const Misuse* misuse = std::get_if<Misuse>(&read))
        return misused(*misuse);
    // Points into read, which lives until the end of the function; read must not be assigned again
    // while parsed is in use.
    const Arguments* parsed = &std::get<Arguments>(read);
    // Comes before the folder test, since help may be asked for without naming a folder.
    if (parsed->help) {
        m_console.out(Help);
        return Done;
    }
    // From here on a bad value ends in Failed, not Misused: the command line was well formed, but
    // what it names cannot be used.
    if (!QFileInfo(parsed->folder).isDir())
        return fail(u"le dossier « %1 » n'existe pas."_s.arg(parsed->folder),
                    u"the folder \"%1\" does not exist."_s.arg(parsed->folder));
    // Key commands work on an existing account file and take no limit, so they leave before the
    // limit is tested.
    if (parsed->keyCommand)
        return runKeyCommand(*parsed->keyCommand, parsed->folder, parsed->replace, m_console);
    if (!isLimit(parsed->limit))
        return fail(
            u"la limite doit être un entier de 1 ou plus, pas « %1 »."_s.arg(parsed->limit),
            u"the limit must be a whole number of 1 or more, not \"%1\"."_s.arg(parsed->limit));
    // Tested before the key goes into the authorisation address, so a badly pasted one is caught
    // before the user is sent to the browser.
    if (parsed->appKey && !cloud::isTokenText(*parsed->appKey))
        return fail(u"la clé de l'application est vide ou contient des espaces ou des caractères "
                    u"non ASCII."_s,
                    u"the app key is empty or holds spaces or non-ASCII characters."_s);

    // Fetched before the user is asked for anything: if the existing file or its key cannot be
    // read, the run stops before a token is typed or an authorisation code is used up. An empty
    // key is not a failure here; it means there is none to keep.
    const std::optional<cloud::AccountKey> key = keyToKeep(parsed->folder, m_console);
    if (!key)
        return Failed;
    std::optional<cloud::CloudAccount> account =
        parsed->appKey ? lastingAccount(parsed->limit, *parsed->appKey)
                       : accessTokenAccount(parsed->limit);
    if (!account)
        return Failed;
    // Both account functions build a fresh account without an encryption key. Without this line,
    // renewing the token would drop the installed key from the file.
    account->key = *key;
    return write(parsed->folder, *account);
}

std::optional<cloud::CloudAccount> Tool::accessTokenAccount(const QString& limit) const {
    // Read from the console because a token given as an argument would stay in the shell history.
    // Unlike the authorisation code, it is tested as read, without trimming.
    const QString token = m_console.readLine(
        "Jeton d'accès (non affiché) / Access token (not shown): ", Echo::Hidden);
    if (!cloud::isTokenText(token)) {
        fail(u"le jeton lu sur l'entrée standard est vide ou contient des espaces ou des "
             u"caractères non ASCII."_s,
             u"the token read from standard input is empty or holds spaces or non-ASCII "
             u"characters."_s);
        return std::nullopt;
    }
    // Only the access token and the limit are set: with no refresh token, the account cannot be
    // renewed and stops working when the token expires.
    return cloud::CloudAccount{token, limit};
}

// Runs the OAuth code flow with PKCE: makes a verifier, shows an address that carries only its
// challenge, reads the code the user brings back, and exchanges code and verifier for tokens.
// Nothing is written here, so each early return leaves the folder as it was.
std::optional<cloud::CloudAccount> Tool::lastingAccount(const QString& limit,
                                                        const QString& appKey) const {
    // The same verifier must serve for the address and for the exchange. It lives only in this
    // call, so a code obtained from the address of an earlier run does not fit, and each new run
    // needs a new code.
    const QString verifier = makeCodeVerifier();
    m_console.out(
        u"Ouvrez cette adresse dans un navigateur, connectez-vous au compte qui recevra les "
        u"sauvegardes, autorisez l'application, puis collez ici le code affiché.\n"
        u"Open this address in a browser, sign in to the account that will hold the backups, "
        u"allow the app, then paste the code it shows here.\n"_s);
    m_console.out(authorizationAddress(m_service.authorizeUrl, appKey, codeChallenge(verifier)) +
                  u'\n');
    // Trimmed because a code copied from a web page easily brings blanks with it, which
    // isTokenText would then refuse.
    const QString code =
        m_console.readLine("Code d'autorisation / Authorisation code: ", Echo::Shown).trimmed();
    if (!cloud::isTokenText(code)) {
        fail(u"aucun code d'autorisation n'a été lu."_s, u"no authorisation code was read."_s);
        return std::nullopt;
    }

    // Declared outside the try block because the answer is examined after it. An exchange that
    // throws is told apart from one the service answered with an error.
    cloud::TokenAnswer answer;
    try {
        answer = cloud::TokenRoute(m_service).exchangeCode(appKey, code, verifier);
    } catch (const platform::Error& error) {
        fail(u"l'échange du code avec le service a échoué : "_s + error.message(),
             u"the exchange of the code with the service failed: "_s + error.message());
        return std::nullopt;
    }
    // Tested before the general refusal because the remedy differs: here a new code is enough,
    // whereas the message below sends the user to check the app key.
    if (answer.error == "invalid_grant"_L1) {
        fail(u"le service refuse ce code (mal copié, déjà utilisé ou trop ancien) : relancez "
             u"mvcloud-lic et collez le nouveau code."_s,
             u"the service refuses this code (mistyped, already used or too old): run "
             u"mvcloud-lic again and paste the new code."_s);
        return std::nullopt;
    }
    // Any other answer without a grant ends here, whatever its error code, so the grant can be
    // read below without a further test.
    if (!answer.grant) {
        const QString reason = errorCodeText(answer.error);
        fail(u"le service refuse l'échange (%1) : vérifiez la clé de l'application."_s.arg(reason),
             u"the service refuses the exchange (%1): check the app key."_s.arg(reason));
        return std::nullopt;
    }
    // The order follows the fields of CloudAccount: access token, limit, app key, refresh token.
    // The app key is stored too, as renewing the access later needs it along with the refresh
    // token.
    return cloud::CloudAccount{answer.grant->accessToken, limit, appKey,
                               answer.grant->refreshToken};
}

// Announces the file only once it is written; writeAccountFile has already reported a failure. The
// message says whether the connection is lasting, so the user can tell which kind of account was
// saved.
int Tool::write(const QString& folder, const cloud::CloudAccount& account) const {
    if (!writeAccountFile(folder, account, m_console))
        return Failed;
    const QString path = QDir(folder).filePath(cloud::CloudAccountFileName.toString());
    if (account.lasting())
        m_console.out(u"« %1 » écrit (limite : %2, connexion durable). / \"%1\" written (limit: "
                      u"%2, lasting connection)."_s.arg(path, account.olimit));
    else
        m_console.out(u"« %1 » écrit (limite : %2). / \"%1\" written (limit: %2)."_s.arg(
            path, account.olimit));
    return Done;
}

} // namespace

// Writes the French line, then the English one, to standard error. It returns Failed whatever the
// texts, so a function that gives an exit code can report and leave in one statement; those
// returning an optional ignore the value.
int reportFailure(const Console& console, const QString& french, const QString& english) {
    console.err(u"mvcloud-lic : "_s + french);
    console.err(u"mvcloud-lic: "_s + english);
    return Failed;
}

// The way into the tool: service and console come from the caller, so a test can run the whole of
// it with its own answers and without a terminal. The result is the exit code.
int runMvcloudLic(const QStringList& arguments, const cloud::ServiceSettings& service,
                  const Console& console) {
    return Tool(service, console).run(arguments);
}

} // namespace kestrova::tools
