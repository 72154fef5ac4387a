// mvcloud-lic: writes "mvcloud.lic", the cloud account file of Kestrova, into a folder.

#include "TokenInput.h"

#include "kestrova/cloud/CloudAccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Misused = 2;

const char* const Help =
    "Utilisation : mvcloud-lic DOSSIER LIMITE\n"
    "Usage: mvcloud-lic FOLDER LIMIT\n"
    "\n"
    "Français\n"
    "  Écrit le fichier de compte en ligne « mvcloud.lic » de Kestrova dans DOSSIER (le\n"
    "  dossier de Kestrova, à côté de son exécutable). LIMITE est le nombre de sauvegardes en\n"
    "  ligne à garder (un entier, 1 ou plus). Le jeton d'accès du compte est lu sur l'entrée\n"
    "  standard, jamais sur la ligne de commande, pour qu'il ne reste pas dans l'historique du\n"
    "  terminal ; au clavier il n'est pas affiché. Le fichier est écrit masqué, en UTF-8, avec\n"
    "  des fins de ligne LF, lisible par son seul propriétaire ; un fichier existant est "
    "remplacé.\n"
    "  Exemple :  mvcloud-lic /opt/mirovel 5\n"
    "\n"
    "English\n"
    "  Writes Kestrova's cloud account file \"mvcloud.lic\" into FOLDER (Kestrova's folder,\n"
    "  beside its executable). LIMIT is the number of online backups to keep (a whole number,\n"
    "  1 or more). The account's access token is read from standard input, never from the\n"
    "  command line, so that it does not stay in the shell history; typed at a terminal it is\n"
    "  not shown. The file is written masked, in UTF-8 with LF line ends, readable by its owner\n"
    "  only; an existing file is replaced.\n"
    "  Example:  mvcloud-lic /opt/mirovel 5\n";

void say(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int fail(const QString& french, const QString& english) {
    say(stderr, u"mvcloud-lic : "_s + french);
    say(stderr, u"mvcloud-lic: "_s + english);
    return Failed;
}

// A whole number of backups, 1 or more, written in plain decimal digits.
bool isLimit(const QString& text) {
    if (text.isEmpty() || text.size() > 9 || text.startsWith(u'0'))
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
}

// A token travels in an HTTP header: visible ASCII only, no space, no line break.
bool isToken(const QString& text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7F;
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.contains(u"--help"_s) || arguments.contains(u"-h"_s)) {
        std::fputs(Help, stdout);
        return Done;
    }
    if (arguments.size() != 2) {
        std::fputs(Help, stderr);
        return Misused;
    }
    const QString folder = arguments[0];
    const QString limit = arguments[1];
    if (!QFileInfo(folder).isDir())
        return fail(u"le dossier « %1 » n'existe pas."_s.arg(folder),
                    u"the folder \"%1\" does not exist."_s.arg(folder));
    if (!isLimit(limit))
        return fail(u"la limite doit être un entier de 1 ou plus, pas « %1 »."_s.arg(limit),
                    u"the limit must be a whole number of 1 or more, not \"%1\"."_s.arg(limit));

    const QString token =
        kestrova::tools::readTokenLine("Jeton d'accès (non affiché) / Access token (not shown): ");
    if (!isToken(token))
        return fail(u"le jeton lu sur l'entrée standard est vide ou contient des espaces ou des "
                    u"caractères non ASCII."_s,
                    u"the token read from standard input is empty or holds spaces or non-ASCII "
                    u"characters."_s);

    const QString path = QDir(folder).filePath(kestrova::cloud::CloudAccountFileName.toString());
    QSaveFile file(path);
    const QByteArray bytes = kestrova::cloud::formatCloudAccount({token, limit});
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return fail(u"impossible d'écrire « %1 » : %2"_s.arg(path, file.errorString()),
                    u"cannot write \"%1\": %2"_s.arg(path, file.errorString()));
    say(stdout, u"« %1 » écrit (limite : %2). / \"%1\" written (limit: %2)."_s.arg(path, limit));
    return Done;
}
