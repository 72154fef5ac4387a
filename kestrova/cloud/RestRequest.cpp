#include "kestrova/cloud/RestRequest.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/UploadSource.h"
#include "kestrova/platform/Error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

// Without a CA file the system's authorities are trusted: libcurl's built-in bundle path on
// Linux, the certificate store on Windows, which no file of a Windows machine holds.
#ifdef _WIN32
constexpr long SystemStoreOptions = CURLSSLOPT_NATIVE_CA;
#else
constexpr long SystemStoreOptions = 0;
#endif

// What libcurl's callbacks work on during one transfer. Nothing may be thrown through libcurl: a
// failure is kept here, the transfer aborted, and the failure thrown again once libcurl returns.
struct TransferState {
    RestResponse* response = nullptr;
    UploadSource* source = nullptr;
    qint64 sourceOffset = 0;
    qint64 sourceLength = 0;
    qint64 sent = 0;
    DownloadTarget* target = nullptr;
    qint64 rangeFrom = -1;  // the first byte asked for, when a range was asked for
    bool toTarget = false;  // this answer's body goes to target
    bool misplaced = false; // a 206 that does not start where target stands
    std::exception_ptr failure;
    std::chrono::milliseconds idleLimit{0};
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t bytesMoved = 0;
    bool timedOut = false;
    const RestRequest::TransferObserver* observer = nullptr;

    // The end of a head: where the body that follows goes. A 200 is the whole file from its
    // start; a 206 continues target only from the byte it holds, and is refused (false) when it
    // starts anywhere else.
    bool headEnded() {
        const int status = response->headStatus();
        toTarget = false;
        if (status == 200) {
            target->restart();
            toTarget = true;
        } else if (status == 206) {
            if (rangeFrom < 0 || firstByteOf(response->header("Content-Range")) != target->size())
                return false;
            toTarget = true;
        }
        return true;
    }

    // The first byte of "Content-Range: bytes FIRST-LAST/SIZE"; -1 when it is not that.
    static qint64 firstByteOf(const QByteArray& contentRange) {
        const QByteArray text = contentRange.trimmed();
        if (!text.startsWith("bytes "))
            return -1;
        bool isNumber = false;
        const qint64 first = text.mid(6, text.indexOf('-') - 6).toLongLong(&isNumber);
        return isNumber ? first : -1;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* state) {
        auto* self = static_cast<TransferState*>(state);
        const QByteArrayView line(data, qsizetype(size * count));
        try {
            self->response->addHeaderLine(line);
            if (self->target && line.trimmed().isEmpty() && self->response->headStatus() >= 200 &&
                !self->headEnded()) {
                self->misplaced = true;
                return 0;
            }
        } catch (...) {
            self->failure = std::current_exception();
            return 0; // any other count than the one given aborts the transfer
        }
        return size * count;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* state) {
        auto* self = static_cast<TransferState*>(state);
        const qsizetype length = qsizetype(size * count);
        // A download's error document is small; no answer other than the file may grow past it.
        constexpr qsizetype ErrorDocumentBytes = 1024 * 1024;
        try {
            if (self->toTarget)
                self->target->append(data, length);
            else if (!self->target || self->response->m_rawBytes.size() < ErrorDocumentBytes)
                self->response->m_rawBytes.append(data, length);
        } catch (...) {
            self->failure = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
        return size * count;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* state) {
        auto* self = static_cast<TransferState*>(state);
        const qint64 wanted =
            std::min<qint64>(qint64(size * count), self->sourceLength - self->sent);
        if (wanted <= 0)
            return 0;
        try {
            const qint64 got = self->source->read(self->sourceOffset + self->sent, buffer, wanted);
            if (got < wanted)
                throw platform::Error(errortext::sourceShrank());
            self->sent += got;
            return size_t(got);
        } catch (...) {
            self->failure = std::current_exception();
            return CURL_READFUNC_ABORT;
        }
    }

    // The response time-out: no byte moved either way for idleLimit. libcurl calls this at least
    // about once a second, which is the time-out's precision.
    static int onProgress(void* state, curl_off_t expected, curl_off_t received, curl_off_t,
                          curl_off_t sent) {
        auto* self = static_cast<TransferState*>(state);
        try {
            const auto now = std::chrono::steady_clock::now();
            if (received + sent != self->bytesMoved) {
                self->bytesMoved = received + sent;
                self->lastActivity = now;
                if (self->observer && *self->observer)
                    (*self->observer)(qint64(sent), qint64(received), qint64(expected));
            } else if (now - self->lastActivity >= self->idleLimit) {
                self->timedOut = true;
                return 1;
            }
        } catch (...) {
            self->failure = std::current_exception();
            return 1;
        }
        return 0;
    }

    // libcurl rewinds the body when it sends the request again (a redirect, a reused connection
    // that the server had closed).
    static int onSeek(void* state, curl_off_t offset, int origin) {
        auto* self = static_cast<TransferState*>(state);
        if (origin != SEEK_SET || offset < 0 || offset > self->sourceLength)
            return CURL_SEEKFUNC_FAIL;
        self->sent = offset;
        return CURL_SEEKFUNC_OK;
    }
};

namespace {

constexpr long TransferBufferBytes = 256 * 1024;

// Characters that would end the header line or confuse the server.
bool fitsInHeader(const QByteArray& value) {
    return std::none_of(value.cbegin(), value.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

void setOption(CURL* curl, CURLoption option, auto value) {
    const CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throw platform::Error(
            errortext::restRequestFailed(errortext::transportReason(code, QString())));
}

// Where the request goes and whom it trusts: HTTPS only, the peer verified, no proxy.
void setPeerOptions(CURL* curl, const QByteArray& url, const QByteArray& caFile,
                    const TransportSettings& transport) {
    setOption(curl, CURLOPT_URL, url.constData());
    // The token goes only to HTTPS peers, redirects included.
    setOption(curl, CURLOPT_PROTOCOLS_STR, "https");
    setOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    setOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        setOption(curl, CURLOPT_CAINFO, caFile.constData());
    else if (SystemStoreOptions != 0)
        setOption(curl, CURLOPT_SSL_OPTIONS, SystemStoreOptions);
    // The program reads no environment: no proxy from it either.
    setOption(curl, CURLOPT_PROXY, "");
    setOption(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    setOption(curl, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(curl, CURLOPT_MAXREDIRS, 10L);
    setOption(curl, CURLOPT_COOKIEFILE, "");
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, long(transport.connectTimeout.count()));
}

// The callbacks that fill the response and watch the time between bytes.
void setCallbackOptions(CURL* curl, TransferState& state, char* errorBuffer) {
    setOption(curl, CURLOPT_NOPROGRESS, 0L);
    setOption(curl, CURLOPT_XFERINFOFUNCTION, &TransferState::onProgress);
    setOption(curl, CURLOPT_XFERINFODATA, static_cast<void*>(&state));
    setOption(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    setOption(curl, CURLOPT_HEADERFUNCTION, &TransferState::onHeader);
    setOption(curl, CURLOPT_HEADERDATA, static_cast<void*>(&state));
    setOption(curl, CURLOPT_WRITEFUNCTION, &TransferState::onWrite);
    setOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&state));
    // Larger pieces than libcurl's 16 and 64 KiB: an archive of gigabytes moves in fewer calls
    // of the callbacks and of the system, and the memory stays a few hundred KiB.
    setOption(curl, CURLOPT_BUFFERSIZE, TransferBufferBytes);
    setOption(curl, CURLOPT_UPLOAD_BUFFERSIZE, TransferBufferBytes);
}

// A POST with the bytes given, the stretch of the source file, or an empty body.
void setBodyOptions(CURL* curl, TransferState& state, const QByteArray* bytes) {
    setOption(curl, CURLOPT_POST, 1L);
    if (bytes) {
        setOption(curl, CURLOPT_POSTFIELDS, bytes->constData());
        setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bytes->size()));
    } else if (state.source) {
        setOption(curl, CURLOPT_READFUNCTION, &TransferState::onRead);
        setOption(curl, CURLOPT_READDATA, static_cast<void*>(&state));
        setOption(curl, CURLOPT_SEEKFUNCTION, &TransferState::onSeek);
        setOption(curl, CURLOPT_SEEKDATA, static_cast<void*>(&state));
        setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(state.sourceLength));
    } else {
        setOption(curl, CURLOPT_POSTFIELDS, "");
        setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    }
}

// The service is busy: too many requests, or unavailable for a while.
bool busyStatus(int status) {
    return status == 429 || status == 503;
}

// The connection went before the whole answer came: before its first byte, or part-way through
// the request's body or the answer. Worth another try; a refused connection is not a break.
bool broken(CURLcode code) {
    return code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
           code == CURLE_PARTIAL_FILE;
}

// Far beyond any wait a request may make; keeps the conversion to milliseconds in range.
constexpr qint64 LongestNamedWaitSeconds = 24 * 3600;

// The wait a busy answer names: the "Retry-After" header in seconds, else the "retry_after" of the
// service's JSON error body.
std::optional<std::chrono::milliseconds> namedWait(const RestResponse& response) {
    const auto inRange = [](qint64 seconds) -> std::optional<std::chrono::milliseconds> {
        if (seconds < 0)
            return std::nullopt;
        return std::chrono::seconds(std::min(seconds, LongestNamedWaitSeconds));
    };
    bool isNumber = false;
    const qint64 seconds = response.header("Retry-After").trimmed().toLongLong(&isNumber);
    if (isNumber)
        return inRange(seconds);
    const QJsonValue retryAfter = QJsonDocument::fromJson(response.rawBytes())
                                      .object()
                                      .value("error"_L1)
                                      .toObject()
                                      .value("retry_after"_L1);
    if (retryAfter.isDouble())
        return inRange(qint64(retryAfter.toDouble()));
    return std::nullopt;
}

} // namespace

RestRequest::RestRequest(RestClient& client, RestResponse& response, QByteArray contentType)
    : m_client(client), m_response(response), m_contentType(std::move(contentType)) {}

QString RestRequest::url() const {
    qsizetype start = 0;
    while (start < m_resource.size() && m_resource.at(start) == u'/')
        ++start;
    return m_client.baseURL() + u'/' + QStringView(m_resource).mid(start);
}

void RestRequest::addParameter(const QByteArray& name, const QString& value, bool urlEncoded) {
    m_params.append({name, value, urlEncoded});
}

void RestRequest::setBodyFromSource(UploadSource& source, qint64 offset, qint64 length) {
    m_body = SourceBody{&source, offset, length};
}

qint64 RestRequest::bodySize() const {
    if (const auto* bytes = std::get_if<QByteArray>(&m_body))
        return bytes->size();
    if (const auto* stretch = std::get_if<SourceBody>(&m_body))
        return stretch->length;
    return 0;
}

void RestRequest::execute() {
    send(nullptr);
}

void RestRequest::executeToFile(DownloadTarget& target) {
    send(&target);
}

void RestRequest::send(DownloadTarget* target) {
    const RetryPolicy& policy = m_client.transport().retry;
    std::chrono::milliseconds waited{0};
    for (int tries = 1;; ++tries) {
        const TryOutcome outcome = sendOnce(target);
        using Kind = TryOutcome::Kind;
        if (outcome.kind == Kind::Failed)
            throw platform::Error(outcome.message);
        const bool last = tries >= policy.maxTries;
        if (outcome.kind == Kind::Restart && !last)
            continue;
        const bool busy = outcome.kind == Kind::Broken ||
                          (outcome.kind == Kind::Answered && busyStatus(m_response.statusCode()));
        if (busy && !last) {
            std::optional<std::chrono::milliseconds> wait;
            if (outcome.kind == Kind::Answered)
                wait = namedWait(m_response);
            if (!wait)
                wait = policy.firstWait * (qint64(1) << std::min(tries - 1, 30));
            if (waited + *wait <= policy.maxWaiting) {
                waited += *wait;
                if (policy.wait)
                    policy.wait(*wait);
                else
                    std::this_thread::sleep_for(*wait);
                continue;
            }
        }
        if (outcome.kind == Kind::Broken)
            throw platform::Error(outcome.message);
        if (m_response.statusCode() >= 500)
            throw platform::Error(m_response.statusLine());
        return;
    }
}

CurlHeaderList RestRequest::headerLines(qint64 rangeFrom) const {
    CurlHeaderList headers;
    appendHeader(headers, "Accept: application/json, text/plain; q=0.9, text/html;q=0.8,");
    appendHeader(headers, "Accept-Charset: UTF-8, *;q=0.8");
    appendHeader(headers, QByteArray("Content-Type: " + m_contentType).constData());
    // No "Expect: 100-continue" round trip before a body.
    appendHeader(headers, "Expect:");
    for (const RequestParameter& param : std::as_const(m_params)) {
        const QByteArray value =
            param.urlEncoded ? QUrl::toPercentEncoding(param.value) : param.value.toUtf8();
        if (value.isEmpty())
            continue;
        if (!fitsInHeader(value))
            throw platform::Error(errortext::headerValueInvalid(QString::fromLatin1(param.name)));
        // libcurl sends a "Content-Length" parameter instead of its own, so there is only one; it
        // must then tell the truth about the body.
        if (param.name.compare("Content-Length", Qt::CaseInsensitive) == 0 &&
            value != QByteArray::number(bodySize()))
            throw platform::Error(errortext::headerValueInvalid(QString::fromLatin1(param.name)));
        appendHeader(headers, QByteArray(param.name + ": " + value).constData());
    }
    if (rangeFrom >= 0)
        appendHeader(headers,
                     QByteArray("Range: bytes=" + QByteArray::number(rangeFrom) + '-').constData());
    return headers;
}

RestRequest::TryOutcome RestRequest::sendOnce(DownloadTarget* target) {
    CURL* curl = m_client.handle();
    // Forgets the last request's options but keeps the session's connections and cookies.
    curl_easy_reset(curl);

    TransferState state;
    state.response = &m_response;
    state.observer = &m_observer;
    if (const auto* stretch = std::get_if<SourceBody>(&m_body)) {
        state.source = stretch->source;
        state.sourceOffset = stretch->offset;
        state.sourceLength = stretch->length;
    }
    state.target = target;
    // Only the rest of what a try before brought.
    if (target && target->size() > 0)
        state.rangeFrom = target->size();
    const CurlHeaderList headers = headerLines(state.rangeFrom);

    const QByteArray url = this->url().toUtf8();
    const TransportSettings& transport = m_client.transport();
    const QByteArray caFile = transport.caFile.toLocal8Bit();
    // No total limit: the transfer fails only after responseTimeout without a byte either way.
    // (libcurl's own low-speed check averages over a few seconds and would wait longer.)
    state.idleLimit = transport.responseTimeout;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Whatever happens, the session must not keep pointers to this call's buffers and lists.
    const CurlOptionsReset forget(curl);
    setPeerOptions(curl, url, caFile, transport);
    setCallbackOptions(curl, state, errorBuffer);
    setOption(curl, CURLOPT_HTTPHEADER, headers.get());
    setBodyOptions(curl, state, std::get_if<QByteArray>(&m_body));

    m_response.start(m_client.fallbackCharsetEncoding());
    state.lastActivity = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(curl);
    return finishTransfer(curl, code, state, errorBuffer);
}

RestRequest::TryOutcome RestRequest::finishTransfer(CURL* curl, CURLcode code,
                                                    const TransferState& state,
                                                    const char* errorBuffer) {
    long status = 0;
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    if (state.failure)
        std::rethrow_exception(state.failure);
    using Kind = TryOutcome::Kind;
    if (state.misplaced || (state.rangeFrom >= 0 && code == CURLE_OK && status == 416)) {
        state.target->restart();
        m_response.finish(int(status), version);
        return {Kind::Restart, {}};
    }
    if (state.timedOut)
        return {Kind::Broken, errortext::restRequestFailed(
                                  errortext::transportReason(CURLE_OPERATION_TIMEDOUT, QString()))};
    if (code != CURLE_OK) {
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        return {broken(code) ? Kind::Broken : Kind::Failed,
                errortext::restRequestFailed(errortext::transportReason(code, detail))};
    }
    m_response.finish(int(status), version);
    return {Kind::Answered, {}};
}

void setjsonbody(const QString& text, RestRequest& request) {
    request.setBody(text.toUtf8());
}

} // namespace kestrova::cloud
