/*
 * Builds the French messages for failed cloud requests, as plain functions that share no state. A
 * transport failure takes two steps: transportReason turns a libcurl code into a reason, and
 * restRequestFailed sets that reason into the sentence saying that the request failed. The other
 * texts are complete sentences on their own, some with a name or path filled in.
 */
#include "kestrova/cloud/CloudErrorText.h"

#include "kestrova/platform/ErrorText.h"

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud::errortext {

QString restRequestFailed(const QString& reason) {
    // arg does not scan the text it inserts, so a reason that itself contains "%1" comes out
    // unchanged.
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
    // These four codes share one text because each means that an exchange with the server broke
    // off before it was complete.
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
        return platform::errortext::outOfMemory();
    default:
        // A code without a case above keeps the caller's detail, which can be more precise than a
        // text per code. Only an empty detail falls back to libcurl's general wording for the
        // code, so the reason is then not in French.
        return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)))
                                : detail;
    }
}

QString answerTooLarge() {
    return u"La réponse du serveur dépasse la taille admise"_s;
}

QString headerValueInvalid(const QString& headerName) {
    return u"La valeur de l'en-tête « %1 » n'est pas valide"_s.arg(headerName);
}

QString fileShrank(const QString& path) {
    return u"Le fichier \"%1\" a été raccourci pendant son envoi"_s.arg(path);
}

QString sourceShrank() {
    return u"Les données envoyées ont été raccourcies pendant leur envoi"_s;
}

QString tooLargeForTheService() {
    return u"Erreur, la sauvegarde dépasse 350 Go, la limite du service de stockage : elle ne "
           u"peut pas être envoyée en ligne"_s;
}

QString serviceAnswerUnreadable() {
    return u"La réponse du service de stockage est illisible"_s;
}

QString serviceNameUnusable(const QString& name) {
    return u"Le nom « %1 » donné par le service de stockage ne peut pas être un nom de fichier"_s
        .arg(name);
}

QString accountExpired() {
    return u"Erreur, la connexion au compte en ligne a expiré : recréez le fichier mvcloud.lic"_s;
}

} // namespace kestrova::cloud::errortext
