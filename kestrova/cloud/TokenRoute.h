#pragma once

#include "kestrova/cloud/RestClient.h"
#include "kestrova/cloud/RestRequest.h"
#include "kestrova/cloud/RestResponse.h"
#include "kestrova/cloud/ServiceSettings.h"

#include <QString>

#include <optional>

namespace kestrova::cloud {

// What the token route grants.
struct TokenGrant {
    QString accessToken;
    QString refreshToken; // only from a code exchange
};

// The token route's answer: a grant, or the OAuth error code of a refusal ("invalid_grant", ...).
struct TokenAnswer {
    std::optional<TokenGrant> grant;
    QString error;
};

// The service's OAuth token route: a form-encoded POST without bearer token, on a client of its
// own. The application key is the public client id; with PKCE no secret is sent.
//
// Throws platform::Error for 500 and above (the status line), when no answer comes, and when the
// answer is neither a grant nor an OAuth refusal. No message ever holds what was sent or received.
class TokenRoute {
public:
    explicit TokenRoute(const ServiceSettings& settings);
    TokenRoute(const TokenRoute&) = delete;
    TokenRoute& operator=(const TokenRoute&) = delete;

    // grant_type=refresh_token: a fresh access token.
    TokenAnswer refresh(const QString& appKey, const QString& refreshToken);
    // grant_type=authorization_code: the code the owner got by allowing the application, proved
    // by the verifier whose challenge the authorisation address carried. Grants a refresh token.
    TokenAnswer exchangeCode(const QString& appKey, const QString& code,
                             const QString& codeVerifier);

private:
    TokenAnswer post(const QList<std::pair<QString, QString>>& form, bool wantsRefreshToken);

    RestClient m_client;
    RestResponse m_response;
    RestRequest m_request;
};

// A token travels in an HTTP header: visible ASCII only, no space, never empty.
bool isTokenText(const QString& text);

} // namespace kestrova::cloud
