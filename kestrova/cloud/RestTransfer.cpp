#include "kestrova/cloud/RestTransfer.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/RestResponse.h"
#include "kestrova/cloud/TransferStop.h"
#include "kestrova/cloud/UploadSource.h"
#include "kestrova/platform/Error.h"

#include <algorithm>

namespace kestrova::cloud {

namespace {

// Without a CA file the system's authorities are trusted: libcurl's built-in bundle path on
// Linux, the certificate store on Windows, which no file of a Windows machine holds. Schannel also
// asks whether the peer's certificate was revoked, which fails wherever the revocation lists
// cannot be reached (a practice's firewall): the peer is still verified against the authorities,
// and revocation is checked where it can be (best effort, as git for Windows offers).
#ifdef _WIN32
constexpr long SystemStoreOptions = CURLSSLOPT_NATIVE_CA;
constexpr long RevocationOptions = CURLSSLOPT_REVOKE_BEST_EFFORT;
#else
constexpr long SystemStoreOptions = 0;
constexpr long RevocationOptions = 0;
#endif

constexpr long TransferBufferBytes = 256 * 1024;

// A download's error document is small; no answer other than the file may grow past it.
constexpr qsizetype ErrorDocumentBytes = 1024 * 1024;

} // namespace

bool TransferState::headEnded() {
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

qint64 TransferState::firstByteOf(const QByteArray& contentRange) {
    const QByteArray text = contentRange.trimmed();
    if (!text.startsWith("bytes "))
        return -1;
    bool isNumber = false;
    const qint64 first = text.mid(6, text.indexOf('-') - 6).toLongLong(&isNumber);
    return isNumber ? first : -1;
}

bool TransferState::stopAsked(Clock::time_point now) const {
    return stop && stop->stopped() && (!lastOne || now >= stop->deadline());
}

size_t TransferState::onHeader(char* data, size_t size, size_t count, void* state) {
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

size_t TransferState::onWrite(char* data, size_t size, size_t count, void* state) {
    auto* self = static_cast<TransferState*>(state);
    const qsizetype length = qsizetype(size * count);
    try {
        if (self->toTarget) {
            if (!self->target->append(data, length))
                return CURL_WRITEFUNC_ERROR; // past the most it takes: the target says so
        } else if (!self->target) {
            if (self->response->m_rawBytes.size() + length > self->largestAnswer) {
                self->oversized = true;
                return CURL_WRITEFUNC_ERROR;
            }
            self->response->m_rawBytes.append(data, length);
        } else if (self->response->m_rawBytes.size() < ErrorDocumentBytes) {
            self->response->m_rawBytes.append(data, length);
        }
    } catch (...) {
        self->failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

size_t TransferState::onRead(char* buffer, size_t size, size_t count, void* state) {
    auto* self = static_cast<TransferState*>(state);
    const qint64 wanted = std::min<qint64>(qint64(size * count), self->sourceLength - self->sent);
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

int TransferState::onProgress(void* state, curl_off_t expected, curl_off_t received, curl_off_t,
                              curl_off_t sent) {
    auto* self = static_cast<TransferState*>(state);
    try {
        const auto now = Clock::now();
        if (self->stopAsked(now)) {
            self->stopped = true;
            return 1;
        }
        const curl_off_t moved = received + sent;
        if (moved != self->bytesMoved) {
            self->bytesMoved = moved;
            if (self->observer && *self->observer)
                (*self->observer)(qint64(sent), qint64(received), qint64(expected));
        }
        if (moved - self->markBytes >= self->stallBytes) {
            self->markBytes = moved;
            self->markTime = now;
        } else if (now - self->markTime >= self->stallWindow) {
            self->timedOut = true;
            return 1;
        }
    } catch (...) {
        self->failure = std::current_exception();
        return 1;
    }
    return 0;
}

int TransferState::onSeek(void* state, curl_off_t offset, int origin) {
    auto* self = static_cast<TransferState*>(state);
    if (origin != SEEK_SET || offset < 0 || offset > self->sourceLength)
        return CURL_SEEKFUNC_FAIL;
    self->sent = offset;
    return CURL_SEEKFUNC_OK;
}

void throwOptionRefused(CURLcode code) {
    throw platform::Error(
        errortext::restRequestFailed(errortext::transportReason(code, QString())));
}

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
    const long sslOptions = (caFile.isEmpty() ? SystemStoreOptions : 0) | RevocationOptions;
    if (sslOptions != 0)
        setOption(curl, CURLOPT_SSL_OPTIONS, sslOptions);
    // The program reads no environment: no proxy from it either.
    setOption(curl, CURLOPT_PROXY, "");
    setOption(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    setOption(curl, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(curl, CURLOPT_MAXREDIRS, 10L);
    setOption(curl, CURLOPT_COOKIEFILE, "");
    setOption(curl, CURLOPT_CONNECTTIMEOUT_MS, long(transport.connectTimeout.count()));
}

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

} // namespace kestrova::cloud
