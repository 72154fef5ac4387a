#pragma once

#include "ServiceEmulator.h"

#include <QString>

namespace kestrova::testing {

// The emulator's token route as a test drives it: applications the account allowed, their refresh
// tokens, and the lifetime of the access tokens it issues.
class ServiceTokens {
public:
    explicit ServiceTokens(ServiceEmulator& service) : m_service(service) {}

    // An application the account allowed; refreshToken, when given, already granted to it.
    void addApp(const QString& appKey, const QString& refreshToken = {});
    // The lifetime of the access tokens issued from now on (the service's four hours unless set).
    void setLifetime(double seconds);
    // Every access token issued so far, and the emulator's fixed one, lapses now.
    void expireAccessTokens();
    // The same, when the next request of route (such as "files/upload") arrives; with revoke,
    // every refresh token is revoked at that moment as well.
    void expireAccessTokensAt(const QString& route, bool revoke = false);
    void revoke(const QString& refreshToken);
    // The owner opens the authorisation address and allows the application: the code the browser
    // then shows. Throws when the address is not one the service accepts.
    QString authorize(const QString& address);
    // Calls of the token route so far, of one grant type ("refresh_token", "authorization_code").
    int calls(const QString& grantType);

private:
    ServiceEmulator& m_service;
};

} // namespace kestrova::testing
