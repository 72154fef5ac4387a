#include "kestrova/platform/ErrorText.h"

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::platform::errortext {

QString folderNotFound() {
    return u"Impossible de trouver le chemin spécifié"_s;
}

QString reason(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return u"Le fichier spécifié est introuvable."_s;
    case ENOTDIR:
        return u"Le chemin d'accès spécifié est introuvable."_s;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return u"Accès refusé."_s;
    case ENOSPC:
    case EDQUOT:
        return u"Espace insuffisant sur le disque."_s;
    case EBUSY:
    case ETXTBSY:
        return u"Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un "
               u"autre processus."_s;
    case ENAMETOOLONG:
        return u"Le nom de fichier ou l'extension est trop long."_s;
    case EEXIST:
        return u"Impossible de créer un fichier déjà existant."_s;
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber)) + u'.';
    }
}

QString openFailed(const QString& path, int errorNumber) {
    return u"Impossible d'ouvrir le fichier \"%1\". %2"_s.arg(path, reason(errorNumber));
}

QString createFailed(const QString& path, int errorNumber) {
    return u"Impossible de créer le fichier \"%1\". %2"_s.arg(path, reason(errorNumber));
}

QString readFailed(const QString& path, int errorNumber) {
    return u"Impossible de lire le fichier \"%1\". %2"_s.arg(path, reason(errorNumber));
}

QString writeFailed(const QString& path, int errorNumber) {
    return u"Impossible d'écrire dans le fichier \"%1\". %2"_s.arg(path, reason(errorNumber));
}

QString folderCreateFailed(const QString& path, int errorNumber) {
    return u"Impossible de créer le dossier \"%1\". %2"_s.arg(path, reason(errorNumber));
}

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
