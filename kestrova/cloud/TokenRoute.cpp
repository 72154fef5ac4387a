/*
 * Obtains tokens by posting a form to the OAuth route and sorting the answer into a grant, a named
 * refusal or an exception. The constructor splits the configured address into the client's base
 * URL and the request's resource. refresh() and exchangeCode() differ only in their form fields
 * and in whether a refresh token is required; post() does the rest. One request and one response
 * object serve all calls, so each call overwrites the previous answer.
 */
#include "kestrova/cloud/TokenRoute.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/platform/Error.h"

#include <QJsonObject>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

namespace {

QUrl parsedUrl(const QString& url) {
    return QUrl(url, QUrl::StrictMode);
}

// The scheme, host and port of the route's address: the client's base URL.
QString originOf(const QString& url) {
    return parsedUrl(url)
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QByteArray formBody(const QList<std::pair<QString, QString>>& form) {
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        // Names and values are both encoded, so a "&" or "=" inside a value cannot split the form:
        // "a b&c" is sent as "a%20b%26c".
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace

bool isTokenText(const QString& text) {
    // The empty check is needed because all_of is true for an empty text. The range leaves out
    // control characters, so no line break can reach a header.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7F;
    });
}

TokenRoute::TokenRoute(const ServiceSettings& settings)
    : m_client(originOf(settings.tokenUrl), settings.transport),
      m_request(m_client, m_response, "application/x-www-form-urlencoded") {
    m_request.setResource(parsedUrl(settings.tokenUrl).path(QUrl::FullyEncoded));
}

// Passes false, since a renewal is accepted without a new refresh token.
TokenAnswer TokenRoute::refresh(const QString& appKey, const QString& refreshToken) {
    return post({{u"grant_type"_s, u"refresh_token"_s},
                 {u"refresh_token"_s, refreshToken},
                 {u"client_id"_s, appKey}},
                false);
}

TokenAnswer TokenRoute::exchangeCode(const QString& appKey, const QString& code,
                                     const QString& codeVerifier) {
    return post({{u"grant_type"_s, u"authorization_code"_s},
                 {u"code"_s, code},
                 {u"code_verifier"_s, codeVerifier},
                 {u"client_id"_s, appKey}},
                true);
}

TokenAnswer TokenRoute::post(const QList<std::pair<QString, QString>>& form,
                             bool wantsRefreshToken) {
    m_request.setBody(formBody(form));
    m_request.execute();
    // The body held a secret; it has no business staying in memory.
    m_request.clearBody();

    const std::optional<QJsonValue> value = m_response.jsonValue();
    // No JSON, or JSON that is not an object, becomes an empty object: every field then reads as
    // empty text, and both branches below fall through to the exception.
    const QJsonObject answer = value ? value->toObject() : QJsonObject();
    const int status = m_response.statusCode();
    TokenAnswer result;
    if (status >= 200 && status < 300) {
        TokenGrant grant{answer.value("access_token"_L1).toString(),
                         answer.value("refresh_token"_L1).toString()};
        const bool bearer =
            answer.value("token_type"_L1).toString().compare("bearer"_L1, Qt::CaseInsensitive) == 0;
        // A grant is returned whole or not at all: a token type other than bearer, or a required
        // token that is missing or malformed, ends in the exception.
        if (bearer && isTokenText(grant.accessToken) &&
            (!wantsRefreshToken || isTokenText(grant.refreshToken))) {
            result.grant = std::move(grant);
            return result;
        }
    } else if (status >= 400) {
        // RFC 6749, 5.2: a refusal names its reason in "error".
        result.error = answer.value("error"_L1).toString();
        if (!result.error.isEmpty())
            return result;
    }
    // Reached by a success without a usable grant, a status between 300 and 399, and a refusal
    // without an "error" text.
    throw platform::Error(errortext::serviceAnswerUnreadable());
}

} // namespace kestrova::cloud
