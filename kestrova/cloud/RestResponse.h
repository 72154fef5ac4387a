#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <curl/curl.h>

#include <optional>

namespace kestrova::cloud {

struct TransferState;
struct TryOutcome;

// What the last request that used this object received. A body streamed to a file is not kept here.
class RestResponse {
public:
    int statusCode() const noexcept { return m_statusCode; }
    // "HTTP/1.1 503 Service Unavailable": the protocol, the code and the reason phrase.
    const QString& statusLine() const noexcept { return m_statusLine; }
    const QByteArray& rawBytes() const noexcept { return m_rawBytes; }
    // The body as text: through the character set its media type declares, else through the
    // client's fallback character set. Never fails, whatever the bytes.
    QString content() const;
    // The body parsed as JSON; absent when the body is empty or not valid JSON.
    std::optional<QJsonValue> jsonValue() const;
    // The value of the answer's header name (letter case ignored), empty when there is none.
    QByteArray header(QByteArrayView name) const;

private:
    friend class RestRequest;
    friend struct TransferState;
    friend TryOutcome readTryOutcome(CURL* curl, CURLcode code, const TransferState& state,
                                     const char* errorBuffer, RestResponse& response);

    void start(const QString& fallbackCharset);
    // One line of the answer's head as libcurl hands it over, line end included.
    void addHeaderLine(QByteArrayView line);
    void finish(int statusCode, long httpVersion);
    // The status of the last head received so far, while the transfer runs.
    int headStatus() const noexcept { return m_headStatus; }

    int m_statusCode = 0;
    int m_headStatus = 0;
    QString m_statusLine;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_rawBytes;
    QString m_fallbackCharset;
};

} // namespace kestrova::cloud
