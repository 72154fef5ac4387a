#include "kestrova/cloud/RestRequest.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/RetryRule.h"
#include "kestrova/cloud/TransferStop.h"
#include "kestrova/platform/Error.h"

#include <QUrl>

#include <algorithm>
#include <chrono>

namespace kestrova::cloud {

namespace {

// Characters that would end the header line or confuse the server.
bool fitsInHeader(const QByteArray& value) {
    return std::none_of(value.cbegin(), value.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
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
    TransferStop* stop = m_client.transport().stop.get();
    const bool lastOne = stop && stop->stopped();
    if (lastOne && !m_lastOne)
        throw TransferStopped();
    RetryRule rule(m_client.transport().retry, stop, lastOne);
    for (;;) {
        const TryOutcome outcome = sendOnce(target, lastOne);
        using Kind = TryOutcome::Kind;
        if (outcome.kind == Kind::Stopped)
            throw TransferStopped();
        if (outcome.kind == Kind::Failed)
            throw platform::Error(outcome.message);
        if (rule.again(outcome, m_response))
            continue;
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

TryOutcome RestRequest::sendOnce(DownloadTarget* target, bool lastOne) {
    CURL* curl = m_client.handle();
    // Forgets the last request's options but keeps the session's connections and cookies.
    curl_easy_reset(curl);

    const TransportSettings& transport = m_client.transport();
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
    // No total limit: the transfer fails only when it stalls. (libcurl's own low-speed check
    // averages over a few seconds and could not be stopped from outside.)
    state.stallWindow = transport.responseTimeout;
    state.stallBytes = transport.stallBytes;
    state.largestAnswer = transport.largestAnswer;
    state.stop = transport.stop.get();
    state.lastOne = lastOne;
    const CurlHeaderList headers = headerLines(state.rangeFrom);

    const QByteArray url = this->url().toUtf8();
    const QByteArray caFile = transport.caFile.toLocal8Bit();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Whatever happens, the session must not keep pointers to this call's buffers and lists.
    const CurlOptionsReset forget(curl);
    setPeerOptions(curl, url, caFile, transport);
    setCallbackOptions(curl, state, errorBuffer);
    setOption(curl, CURLOPT_HTTPHEADER, headers.get());
    setBodyOptions(curl, state, std::get_if<QByteArray>(&m_body));
    if (lastOne) {
        // Rounded up, so that libcurl's own time-out never ends the transfer before the deadline
        // that tells a stop from a failure below.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(state.stop->deadline() -
                                                                       TransferState::Clock::now());
        if (left.count() <= 0)
            return {TryOutcome::Kind::Stopped, {}};
        setOption(curl, CURLOPT_TIMEOUT_MS, long(left.count()));
    }

    m_response.start(m_client.fallbackCharsetEncoding());
    state.markTime = TransferState::Clock::now();
    const CURLcode code = curl_easy_perform(curl);
    TryOutcome outcome = readTryOutcome(curl, code, state, errorBuffer, m_response);
    // The last one's time is up: it was stopped, whatever libcurl calls it.
    if (lastOne && outcome.kind != TryOutcome::Kind::Answered &&
        state.stopAsked(TransferState::Clock::now()))
        outcome = {TryOutcome::Kind::Stopped, {}};
    return outcome;
}

void setjsonbody(const QString& text, RestRequest& request) {
    request.setBody(text.toUtf8());
}

} // namespace kestrova::cloud
