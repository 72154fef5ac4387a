#pragma once

#include "kestrova/cloud/CurlHandles.h"
#include "kestrova/cloud/RestClient.h"
#include "kestrova/cloud/RestResponse.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace kestrova::cloud {

struct TransferState;

// A header parameter: sent as "name: value", the value as is or URL-encoded; an empty value is
// not sent at all.
struct RequestParameter {
    QByteArray name;
    QString value;
    bool urlEncoded = false;
};

// A reusable POST request on a client: its resource, ordered header parameters and one body slot,
// answered into a response object. Every request carries the same fixed settings: the "Accept" and
// "Accept-Charset" texts, its own "Content-Type" even with an empty body, no Accept-Encoding,
// redirects followed (HTTPS only), cookies kept, the client's time-outs and a verified TLS peer.
class RestRequest {
public:
    RestRequest(RestClient& client, RestResponse& response, QByteArray contentType);
    RestRequest(const RestRequest&) = delete;
    RestRequest& operator=(const RestRequest&) = delete;

    RestResponse& response() const noexcept { return m_response; }

    // The path below the base URL; leading "/" characters do not count.
    void setResource(const QString& resource) { m_resource = resource; }
    // The base URL, one "/", the resource without its leading "/" characters.
    QString url() const;

    void addParameter(const QByteArray& name, const QString& value, bool urlEncoded = false);
    // Callers address parameters by the position they were added at.
    RequestParameter& param(qsizetype position) { return m_params[position]; }

    // The body slot holds bytes, a stretch of a file read while sending, or nothing.
    void setBody(const QByteArray& bytes) { m_body = bytes; }
    void setBodyFromFile(const QString& path, qint64 offset, qint64 length);
    void clearBody() { m_body = std::monostate(); }
    qint64 bodySize() const;

    // Told while a transfer runs (on the thread that sends): the bytes of the body sent so far, the
    // bytes of the answer received and the answer's announced size, 0 when unknown.
    using TransferObserver = std::function<void(qint64 sent, qint64 received, qint64 expected)>;
    void setTransferObserver(TransferObserver observer) { m_observer = std::move(observer); }

    // Sends the request and fills the response object. A busy service is waited for: an answer
    // 429 or 503, or a connection dropped before any answer, sends the request again, its body
    // from its start, as the client's RetryPolicy says. Then returns normally for every status
    // below 500; throws platform::Error with the status line for 500 and above, with "La requête
    // REST a échoué : " and the reason when no answer came, and the file system's error when the
    // body file cannot be read.
    void execute();
    // The same, but the answer's body is streamed into the file at path (created or emptied)
    // instead of the response object.
    void executeToFile(const QString& path);

private:
    struct FileBody {
        QString path;
        qint64 offset = 0;
        qint64 length = 0;
    };

    void send(const QString* bodyFile);
    // The fixed header lines, then the parameters that have a value.
    CurlHeaderList headerLines() const;
    // One try: fills the response object and answers nothing, or answers the message to raise
    // when no answer came (m_dropped then tells whether the connection went before any answer).
    std::optional<QString> sendOnce(const QString* bodyFile);
    // What the transfer came to: throws what a callback met or the time-out, answers the message
    // when no answer came, else closes the answer's file and finishes the response object.
    std::optional<QString> finishTransfer(CURL* curl, CURLcode code, const TransferState& state,
                                          const char* errorBuffer);

    RestClient& m_client;
    RestResponse& m_response;
    QByteArray m_contentType;
    QString m_resource;
    QList<RequestParameter> m_params;
    std::variant<std::monostate, QByteArray, FileBody> m_body;
    TransferObserver m_observer;
    bool m_dropped = false;
};

// The body of the answer in response: its bytes, or the start of the file at bodyFile when the
// answer was streamed there (enough for an error document). Throws platform::Error when that file
// cannot be read.
QByteArray answerBody(const RestResponse& response, const QString* bodyFile);

// The text as UTF-8 without byte-order mark into the request's body slot, replacing what it held.
void setjsonbody(const QString& text, RestRequest& request);

} // namespace kestrova::cloud
