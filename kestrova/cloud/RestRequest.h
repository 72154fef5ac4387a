#pragma once

#include "kestrova/cloud/CurlHandles.h"
#include "kestrova/cloud/RestClient.h"
#include "kestrova/cloud/RestResponse.h"
#include "kestrova/cloud/RestTransfer.h"
#include "kestrova/cloud/TransferAnswer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace kestrova::cloud {

class DownloadTarget;
class UploadSource;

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

    // The body slot holds bytes, a stretch of an upload source read while sending (which must
    // live until the request has been sent), or nothing.
    void setBody(const QByteArray& bytes) { m_body = bytes; }
    void setBodyFromSource(UploadSource& source, qint64 offset, qint64 length);
    void clearBody() { m_body = std::monostate(); }
    // The next request is sent even after the client's stop, once and only until the stop's
    // deadline: the last request of stopped work.
    void setLastOne(bool lastOne) { m_lastOne = lastOne; }
    qint64 bodySize() const;

    // Told while a transfer runs (on the thread that sends); see TransferObserver.
    using TransferObserver = cloud::TransferObserver;
    void setTransferObserver(TransferObserver observer) { m_observer = std::move(observer); }

    // Sends the request and fills the response object. A busy service is waited for, and a
    // transfer that breaks goes on: an answer 429 or 503, a connection dropped before the answer
    // or part-way through it, or a transfer that stalls (fewer than stallBytes in the response
    // time-out), sends the request again, its body from its start, as RetryRule says. Then
    // returns normally for every status below 500; throws platform::Error with the status line
    // for 500 and above, with "La requête REST a échoué : " and the reason when no whole answer
    // came or the answer is larger than largestAnswer, and the file system's error when the body
    // cannot be read. An error met in a callback (the transfer observer's included) ends the
    // transfer and is thrown as it is. Once the client's stop is asked, the transfer under way
    // ends and TransferStopped is thrown; a request sent after it throws the same at once, unless
    // it is the last one allowed (setLastOne).
    void execute();
    // The same, but the body of a success (200, 206) is appended to target instead of the
    // response object, which keeps the body of any other answer. A try after a break asks only
    // for the rest, "Range: bytes=N-" with N the bytes target holds: a 206 that starts at N is
    // appended, a 200 starts target again from its first byte, and a 416, or a 206 that starts
    // elsewhere, empties target for the next try. A body that would pass the most target takes
    // ends the transfer: the answer is what came, and target tells it overflowed.
    void executeToFile(DownloadTarget& target);

private:
    struct SourceBody {
        UploadSource* source = nullptr;
        qint64 offset = 0;
        qint64 length = 0;
    };
    void send(DownloadTarget* target);
    // The fixed header lines, then the parameters that have a value, then the range asked for
    // (from, when not negative).
    CurlHeaderList headerLines(qint64 rangeFrom) const;
    // One try; lastOne: sent after a stop, until its deadline.
    TryOutcome sendOnce(DownloadTarget* target, bool lastOne);

    RestClient& m_client;
    RestResponse& m_response;
    QByteArray m_contentType;
    QString m_resource;
    QList<RequestParameter> m_params;
    std::variant<std::monostate, QByteArray, SourceBody> m_body;
    TransferObserver m_observer;
    bool m_lastOne = false;
};

// The text as UTF-8 without byte-order mark into the request's body slot, replacing what it held.
void setjsonbody(const QString& text, RestRequest& request);

} // namespace kestrova::cloud
