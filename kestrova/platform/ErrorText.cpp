/*
 * Builds the fixed French wording of errors; the file and folder texts take the path and a system
 * code, which reason() turns into the closing words.
 */
#include "kestrova/platform/ErrorText.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::platform::errortext {

QString folderNotFound() {
    return u"Impossible de trouver le chemin spécifié"_s;
}

QString openFailed(const QString& path, int systemError) {
    // Both values go in with one arg call, which replaces in a single pass: a path such as a%2.txt
    // keeps its %2, where chained calls would put the reason inside it.
    return u"Impossible d'ouvrir le fichier \"%1\". %2"_s.arg(path, reason(systemError));
}

QString createFailed(const QString& path, int systemError) {
    return u"Impossible de créer le fichier \"%1\". %2"_s.arg(path, reason(systemError));
}

QString readFailed(const QString& path, int systemError) {
    return u"Impossible de lire le fichier \"%1\". %2"_s.arg(path, reason(systemError));
}

QString writeFailed(const QString& path, int systemError) {
    return u"Impossible d'écrire dans le fichier \"%1\". %2"_s.arg(path, reason(systemError));
}

QString folderCreateFailed(const QString& path, int systemError) {
    return u"Impossible de créer le dossier \"%1\". %2"_s.arg(path, reason(systemError));
}

QString moveFailed(const QString& path, int systemError) {
    return u"Impossible de déplacer le fichier \"%1\". %2"_s.arg(path, reason(systemError));
}

QString notAWholeNumber(const QString& text) {
    // An empty text still gives a full sentence, starting with two bare quotes.
    return u"'%1' n'est pas une valeur entière correcte"_s.arg(text);
}

QString outOfMemory() {
    return u"Mémoire insuffisante"_s;
}

// The three ZIP texts carry no path and no system code, so they don't tell which archive failed.
QString zipLocalHeaderInvalid() {
    return u"Signature de l'en-tête local Zip non valide"_s;
}
QString zipCentralHeaderInvalid() {
    return u"Signature de l'en-tête central Zip non valide"_s;
}
QString zipReadError() {
    return u"Erreur de lecture du fichier zip"_s;
}

} // namespace kestrova::platform::errortext
