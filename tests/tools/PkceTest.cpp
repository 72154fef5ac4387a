/*
 * Checks the PKCE helpers of the sign-in: the random verifier, the challenge derived from it and
 * the address that carries the challenge to the service.
 */
#include "Pkce.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::tools;

TEST(Pkce, TheChallengeOfTheRfcExample) {
    // RFC 7636, appendix B.
    EXPECT_EQ(codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
              u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

TEST(Pkce, AVerifierIsFortyThreeUrlSafeCharactersNeverTheSameTwice) {
    // 43 is the length of 32 bytes in base64url without padding: 256 bits at 6 bits a character,
    // rounded up. A SHA-256 digest is also 32 bytes long, so the challenge below has the same
    // form.
    const QRegularExpression form(u"^[A-Za-z0-9_-]{43}$"_s);
    const QString first = makeCodeVerifier();
    const QString second = makeCodeVerifier();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(form.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
    EXPECT_TRUE(form.match(codeChallenge(first)).hasMatch());
}

TEST(Pkce, TheAddressAsksForOfflineAccessWithAnS256Challenge) {
    // A key with characters that mean something in a query travels unchanged.
    const QString key = u"k7+a&b=c d"_s;
    const QString address =
        authorizationAddress(u"https://127.0.0.1:4430/oauth2/authorize"_s, key, u"ch_al-lenge"_s);
    const QUrl url(address, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << address.toStdString();
    EXPECT_EQ(url.adjusted(QUrl::RemoveQuery).toString(),
              u"https://127.0.0.1:4430/oauth2/authorize"_s);
    const QUrlQuery query(url);
    // The comparison covers the order as well as the values, and an additional parameter would
    // fail it.
    const QList<std::pair<QString, QString>> expected{{u"client_id"_s, key},
                                                      {u"response_type"_s, u"code"_s},
                                                      {u"token_access_type"_s, u"offline"_s},
                                                      {u"code_challenge"_s, u"ch_al-lenge"_s},
                                                      {u"code_challenge_method"_s, u"S256"_s}};
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded), expected);
}
