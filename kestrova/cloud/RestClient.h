#pragma once

#include "kestrova/cloud/CurlHandles.h"
#include "kestrova/cloud/ServiceSettings.h"

#include <QString>

namespace kestrova::cloud {

// One HTTPS endpoint: its base URL and one libcurl session, shared by the requests made through
// it, so connections and cookies carry from one request to the next.
class RestClient {
public:
    RestClient(const QString& baseURL, TransportSettings transport);
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    // Stored without trailing "/" characters.
    void setBaseURL(const QString& url);
    const QString& baseURL() const noexcept { return m_baseURL; }

    // The character set of a body whose media type declares none.
    void setFallbackCharsetEncoding(const QString& charset) { m_fallbackCharset = charset; }
    const QString& fallbackCharsetEncoding() const noexcept { return m_fallbackCharset; }

    const TransportSettings& transport() const noexcept { return m_transport; }
    CURL* handle() const noexcept { return m_curl.get(); }

private:
    CurlEasy m_curl;
    QString m_baseURL;
    QString m_fallbackCharset = QStringLiteral("UTF-8");
    TransportSettings m_transport;
};

} // namespace kestrova::cloud
