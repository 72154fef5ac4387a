/*
 * Drives the emulator's token route by sending JSON commands through ServiceEmulator::command,
 * which waits for the reply and throws on a refusal. The applications and tokens live in the
 * emulator process, and this object holds just a reference, so the ServiceEmulator must outlive
 * it.
 */
#include "ServiceTokens.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

void ServiceTokens::addApp(const QString& appKey, const QString& refreshToken) {
    m_service.command(
        {{u"cmd"_s, u"token_app"_s}, {u"app_key"_s, appKey}, {u"refresh_token"_s, refreshToken}});
}

void ServiceTokens::setLifetime(double seconds) {
    m_service.command({{u"cmd"_s, u"token_lifetime"_s}, {u"seconds"_s, seconds}});
}

void ServiceTokens::expireAccessTokens() {
    m_service.command({{u"cmd"_s, u"token_expire"_s}});
}

void ServiceTokens::expireAccessTokensAt(const QString& route, bool revoke) {
    m_service.command({{u"cmd"_s, u"token_expire"_s}, {u"route"_s, route}, {u"revoke"_s, revoke}});
}

void ServiceTokens::revoke(const QString& refreshToken) {
    m_service.command({{u"cmd"_s, u"token_revoke"_s}, {u"refresh_token"_s, refreshToken}});
}

QString ServiceTokens::authorize(const QString& address) {
    return m_service.command({{u"cmd"_s, u"token_authorize"_s}, {u"url"_s, address}})
        .value("code"_L1)
        .toString();
}

// A grant type absent from the reply reads as 0. ServiceEmulator::clearRequests does not reset
// these counts, so a test can clear the requests and still count earlier renewals.
int ServiceTokens::calls(const QString& grantType) {
    return m_service.command({{u"cmd"_s, u"token_calls"_s}})
        .value("calls"_L1)
        .toObject()
        .value(grantType)
        .toInt();
}

} // namespace kestrova::testing
