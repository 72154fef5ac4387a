#pragma once

#include "kestrova/cloud/ServiceSettings.h"

#include <QByteArray>

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <functional>

namespace kestrova::cloud {

class DownloadTarget;
class RestResponse;
class TransferStop;
class UploadSource;

// Told while a transfer runs (on the thread that sends): the bytes of the body sent so far, the
// bytes of the answer received and the answer's announced size, 0 when unknown.
using TransferObserver = std::function<void(qint64 sent, qint64 received, qint64 expected)>;

// What libcurl's callbacks work on during one transfer. Nothing may be thrown through libcurl: a
// failure is kept here, the transfer aborted, and the failure thrown again once libcurl returns.
struct TransferState {
    using Clock = std::chrono::steady_clock;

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
    const TransferObserver* observer = nullptr;

    // The stall rule: at least stallBytes moved in every stallWindow.
    std::chrono::milliseconds stallWindow{0};
    qint64 stallBytes = 0;
    Clock::time_point markTime = Clock::now(); // when the bytes last reached markBytes
    curl_off_t markBytes = 0;
    curl_off_t bytesMoved = 0;
    bool timedOut = false;

    qint64 largestAnswer = 0;
    bool oversized = false; // an answer kept in memory grew past largestAnswer

    // A stop ends the transfer, unless it is the last one allowed after the stop, which ends at
    // the stop's deadline.
    TransferStop* stop = nullptr;
    bool lastOne = false;
    bool stopped = false;

    // The end of a head: where the body that follows goes. A 200 is the whole file from its
    // start; a 206 continues target only from the byte it holds, and is refused (false) when it
    // starts anywhere else.
    bool headEnded();
    // The first byte of "Content-Range: bytes FIRST-LAST/SIZE"; -1 when it is not that.
    static qint64 firstByteOf(const QByteArray& contentRange);
    bool stopAsked(Clock::time_point now) const;

    static size_t onHeader(char* data, size_t size, size_t count, void* state);
    static size_t onWrite(char* data, size_t size, size_t count, void* state);
    static size_t onRead(char* buffer, size_t size, size_t count, void* state);
    // The stall rule and the stop, checked whenever libcurl calls, at least about once a second.
    static int onProgress(void* state, curl_off_t expected, curl_off_t received, curl_off_t,
                          curl_off_t sent);
    // libcurl rewinds the body when it sends the request again (a redirect, a reused connection
    // that the server had closed).
    static int onSeek(void* state, curl_off_t offset, int origin);
};

[[noreturn]] void throwOptionRefused(CURLcode code);

// Sets one libcurl option; throws platform::Error (the REST failure) when libcurl refuses it.
template <typename Value> void setOption(CURL* curl, CURLoption option, Value value) {
    const CURLcode code = curl_easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throwOptionRefused(code);
}

// Where the request goes and whom it trusts: HTTPS only, the peer verified, no proxy.
void setPeerOptions(CURL* curl, const QByteArray& url, const QByteArray& caFile,
                    const TransportSettings& transport);
// The callbacks that fill the response, watch the stall rule and the stop.
void setCallbackOptions(CURL* curl, TransferState& state, char* errorBuffer);
// A POST with the bytes given, the stretch of the state's source, or an empty body.
void setBodyOptions(CURL* curl, TransferState& state, const QByteArray* bytes);

} // namespace kestrova::cloud
