#include "kestrova/platform/ErrorText.h"

#include <curl/curl.h>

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
    case EFBIG:
        return u"La taille du fichier dépasse la limite autorisée et ne peut pas être enregistrée."_s;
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

QString moveFailed(const QString& path, int errorNumber) {
    return u"Impossible de déplacer le fichier \"%1\". %2"_s.arg(path, reason(errorNumber));
}

QString notAWholeNumber(const QString& text) {
    return u"'%1' n'est pas une valeur entière correcte"_s.arg(text);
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

QString restRequestFailed(const QString& reason) {
    return u"La requête REST a échoué : %1"_s.arg(reason);
}

QString transportReason(int curlCode, const QString& detail) {
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return u"Le nom ou l'adresse du serveur n'a pas pu être résolu"_s;
    case CURLE_COULDNT_CONNECT:
        return u"Impossible d'établir une connexion avec le serveur"_s;
    case CURLE_OPERATION_TIMEDOUT:
        return u"Le délai d'attente de l'opération a expiré"_s;
    case CURLE_PEER_FAILED_VERIFICATION:
        return u"Le certificat du serveur n'a pas pu être vérifié"_s;
    case CURLE_SSL_CACERT_BADFILE:
        return u"Le fichier des autorités de certification n'a pas pu être lu"_s;
    case CURLE_SSL_CONNECT_ERROR:
        return u"Une erreur s'est produite dans la prise en charge du protocole sécurisé"_s;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return u"La connexion avec le serveur a été interrompue anormalement"_s;
    case CURLE_TOO_MANY_REDIRECTS:
        return u"Trop de redirections"_s;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return u"Le protocole de l'adresse n'est pas pris en charge (HTTPS seulement)"_s;
    case CURLE_URL_MALFORMAT:
        return u"L'adresse du serveur n'est pas valide"_s;
    case CURLE_OUT_OF_MEMORY:
        return u"Mémoire insuffisante"_s;
    default:
        return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)))
                                : detail;
    }
}

QString headerValueInvalid(const QString& headerName) {
    return u"La valeur de l'en-tête « %1 » n'est pas valide"_s.arg(headerName);
}

QString fileShrank(const QString& path) {
    return u"Le fichier \"%1\" a été raccourci pendant son envoi"_s.arg(path);
}

QString serviceAnswerUnreadable() {
    return u"La réponse du service de stockage est illisible"_s;
}

QString accountExpired() {
    return u"Erreur, la connexion au compte en ligne a expiré : recréez le fichier mvcloud.lic"_s;
}

} // namespace kestrova::platform::errortext
