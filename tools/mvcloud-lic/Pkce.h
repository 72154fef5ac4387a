#pragma once

#include <QString>

namespace kestrova::tools {

// A PKCE code verifier (RFC 7636, 4.1): 32 bytes of the system's random generator in base64url
// without padding, 43 characters.
QString makeCodeVerifier();
// Its S256 challenge (RFC 7636, 4.2): BASE64URL(SHA-256(verifier)) without padding.
QString codeChallenge(const QString& verifier);
// The page where the account's owner allows the application: a code to paste back (no
// redirection), offline access so that the exchange grants a refresh token, PKCE with S256.
QString authorizationAddress(const QString& authorizeUrl, const QString& appKey,
                             const QString& challenge);

} // namespace kestrova::tools
