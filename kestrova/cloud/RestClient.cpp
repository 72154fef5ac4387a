/*
 * Prepares the session and keeps the base URL in a form to which RestRequest::url can add "/" and
 * the resource.
 */
#include "kestrova/cloud/RestClient.h"

namespace kestrova::cloud {

RestClient::RestClient(const QString& baseURL, TransportSettings transport)
    : m_curl(makeCurlEasy()), m_transport(std::move(transport)) {
    setBaseURL(baseURL);
}

void RestClient::setBaseURL(const QString& url) {
    qsizetype end = url.size();
    // "host/api//" is kept as "host/api"; text made only of slashes ends up empty.
    while (end > 0 && url.at(end - 1) == u'/')
        --end;
    m_baseURL = url.left(end);
}

} // namespace kestrova::cloud
