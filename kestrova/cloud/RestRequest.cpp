#include "kestrova/cloud/RestRequest.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"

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
    platform::File* source = nullptr;
    qint64 sourceOffset = 0;
    qint64 sourceLength = 0;
    qint64 sent = 0;
    platform::File* sink = nullptr;
    std::exception_ptr failure;
    std::chrono::milliseconds idleLimit{0};
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t bytesMoved = 0;
    bool timedOut = false;
    const RestRequest::TransferObserver* observer = nullptr;

    static size_t onHeader(char* data, size_t size, size_t count, void* state) {
        auto* self = static_cast<TransferState*>(state);
        self->response->addHeaderLine(QByteArrayView(data, qsizetype(size * count)));
        return size * count;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* state) {
        auto* self = static_cast<TransferState*>(state);
        const qsizetype length = qsizetype(size * count);
        try {
            if (self->sink)
                self->sink->write(data, length);
            else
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
            const qint64 got =
                self->source->readAt(self->sourceOffset + self->sent, buffer, wanted);
            if (got < wanted)
                throw platform::Error(errortext::fileShrank(self->source->path()));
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

// The connection went before a byte of the answer came: nothing was answered, so the request is
// worth sending again. A time-out or a refused connection is not a drop.
bool droppedBeforeAnswer(CURLcode code, long status) {
    return status == 0 &&
           (code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR);
}

// Far beyond any wait a request may make; keeps the conversion to milliseconds in range.
constexpr qint64 LongestNamedWaitSeconds = 24 * 3600;

// The wait a busy answer names: the "Retry-After" header in seconds, else the "retry_after" of the
// service's JSON error body.
std::optional<std::chrono::milliseconds> namedWait(const RestResponse& response,
                                                   const QByteArray& body) {
    const auto inRange = [](qint64 seconds) -> std::optional<std::chrono::milliseconds> {
        if (seconds < 0)
            return std::nullopt;
        return std::chrono::seconds(std::min(seconds, LongestNamedWaitSeconds));
    };
    bool isNumber = false;
    const qint64 seconds = response.header("Retry-After").trimmed().toLongLong(&isNumber);
    if (isNumber)
        return inRange(seconds);
    const QJsonValue retryAfter =
        QJsonDocument::fromJson(body).object().value("error"_L1).toObject().value("retry_after"_L1);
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

void RestRequest::setBodyFromFile(const QString& path, qint64 offset, qint64 length) {
    m_body = FileBody{path, offset, length};
}

qint64 RestRequest::bodySize() const {
    if (const auto* bytes = std::get_if<QByteArray>(&m_body))
        return bytes->size();
    if (const auto* file = std::get_if<FileBody>(&m_body))
        return file->length;
    return 0;
}

void RestRequest::execute() {
    send(nullptr);
}

void RestRequest::executeToFile(const QString& path) {
    send(&path);
}

void RestRequest::send(const QString* bodyFile) {
    const RetryPolicy& policy = m_client.transport().retry;
    std::chrono::milliseconds waited{0};
    for (int tries = 1;; ++tries) {
        const std::optional<QString> noAnswer = sendOnce(bodyFile);
        const bool busy = noAnswer ? m_dropped : busyStatus(m_response.statusCode());
        if (busy && tries < policy.maxTries) {
            std::optional<std::chrono::milliseconds> wait;
            if (!noAnswer)
                wait = namedWait(m_response, answerBody(m_response, bodyFile));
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
        if (noAnswer)
            throw platform::Error(*noAnswer);
        if (m_response.statusCode() >= 500)
            throw platform::Error(m_response.statusLine());
        return;
    }
}

QByteArray answerBody(const RestResponse& response, const QString* bodyFile) {
    if (!bodyFile)
        return response.rawBytes();
    // An error document is small; a download streams it into its file like an archive.
    constexpr qint64 ErrorDocumentBytes = 64 * 1024;
    platform::File file(*bodyFile, platform::File::Mode::Read);
    QByteArray bytes(ErrorDocumentBytes, Qt::Uninitialized);
    bytes.truncate(qsizetype(file.read(bytes.data(), ErrorDocumentBytes)));
    file.close();
    return bytes;
}

CurlHeaderList RestRequest::headerLines() const {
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
    return headers;
}

std::optional<QString> RestRequest::sendOnce(const QString* bodyFile) {
    m_dropped = false;
    CURL* curl = m_client.handle();
    // Forgets the last request's options but keeps the session's connections and cookies.
    curl_easy_reset(curl);
    const CurlHeaderList headers = headerLines();

    TransferState state;
    state.response = &m_response;
    state.observer = &m_observer;
    std::optional<platform::File> source;
    if (const auto* file = std::get_if<FileBody>(&m_body)) {
        // Opened before anything is sent: an unreadable file fails here, with the system's error.
        source.emplace(file->path, platform::File::Mode::Read);
        state.source = &*source;
        state.sourceOffset = file->offset;
        state.sourceLength = file->length;
    }
    std::optional<platform::File> sink;
    if (bodyFile) {
        sink.emplace(*bodyFile, platform::File::Mode::CreateTruncate);
        state.sink = &*sink;
    }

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

std::optional<QString> RestRequest::finishTransfer(CURL* curl, CURLcode code,
                                                   const TransferState& state,
                                                   const char* errorBuffer) {
    long status = 0;
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    if (state.failure)
        std::rethrow_exception(state.failure);
    if (state.timedOut)
        throw platform::Error(errortext::restRequestFailed(
            errortext::transportReason(CURLE_OPERATION_TIMEDOUT, QString())));
    if (code != CURLE_OK) {
        m_dropped = droppedBeforeAnswer(code, status);
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        return errortext::restRequestFailed(errortext::transportReason(code, detail));
    }
    if (state.sink)
        state.sink->close();
    m_response.finish(int(status), version);
    return std::nullopt;
}

void setjsonbody(const QString& text, RestRequest& request) {
    request.setBody(text.toUtf8());
}

} // namespace kestrova::cloud
