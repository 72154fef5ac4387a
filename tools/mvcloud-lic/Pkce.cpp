/*
 * Builds the values of an OAuth authorisation request with PKCE. The caller makes a verifier, puts
 * its challenge into the address, and keeps the verifier for the later code exchange; nothing is
 * stored here between the calls.
 */
#include "Pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

constexpr auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

QString makeCodeVerifier() {
    // Left uninitialised because the next statement overwrites it all: 32 bytes are exactly 8
    // quint32 values.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / qsizetype(sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64(Base64Url));
}

QString codeChallenge(const QString& verifier) {
    // The hash covers the verifier's ASCII text, not the 32 random bytes behind it, since the
    // service hashes the text it receives.
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(Base64Url));
}

QString authorizationAddress(const QString& authorizeUrl, const QString& appKey,
                             const QString& challenge) {
    const std::pair<QString, QString> parameters[] = {{u"client_id"_s, appKey},
                                                      {u"response_type"_s, u"code"_s},
                                                      {u"token_access_type"_s, u"offline"_s},
                                                      {u"code_challenge"_s, challenge},
                                                      {u"code_challenge_method"_s, u"S256"_s}};
    QByteArray query;
    // Values are percent-encoded, so an "&" in one cannot start another parameter; the names are
    // fixed ASCII and need no encoding.
    for (const auto& [name, value] : parameters)
        query +=
            (query.isEmpty() ? "" : "&") + name.toLatin1() + '=' + QUrl::toPercentEncoding(value);
    return authorizeUrl + u'?' + QString::fromLatin1(query);
}

} // namespace kestrova::tools
