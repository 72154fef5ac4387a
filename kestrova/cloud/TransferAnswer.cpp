#include "kestrova/cloud/TransferAnswer.h"

#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/RestResponse.h"
#include "kestrova/cloud/RestTransfer.h"

#include <exception>

namespace kestrova::cloud {

namespace {

// The connection went before the whole answer came: before its first byte, or part-way through
// the request's body or the answer. Worth another try; a refused connection is not a break.
bool broken(CURLcode code) {
    return code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
           code == CURLE_PARTIAL_FILE;
}

} // namespace

TryOutcome readTryOutcome(CURL* curl, CURLcode code, const TransferState& state,
                          const char* errorBuffer, RestResponse& response) {
    long status = 0;
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    if (state.failure)
        std::rethrow_exception(state.failure);
    using Kind = TryOutcome::Kind;
    if (state.stopped)
        return {Kind::Stopped, {}};
    if (state.misplaced || (state.rangeFrom >= 0 && code == CURLE_OK && status == 416)) {
        state.target->restart();
        response.finish(int(status), version);
        return {Kind::Restart, {}};
    }
    // A file larger than its target takes: what came is the answer, which its caller refuses.
    if (state.target && state.target->overflowed()) {
        response.finish(int(status), version);
        return {Kind::Answered, {}};
    }
    if (state.oversized)
        return {Kind::Failed, errortext::restRequestFailed(errortext::answerTooLarge())};
    if (state.timedOut)
        return {Kind::Broken, errortext::restRequestFailed(
                                  errortext::transportReason(CURLE_OPERATION_TIMEDOUT, QString()))};
    if (code != CURLE_OK) {
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        return {broken(code) ? Kind::Broken : Kind::Failed,
                errortext::restRequestFailed(errortext::transportReason(code, detail))};
    }
    response.finish(int(status), version);
    return {Kind::Answered, {}};
}

} // namespace kestrova::cloud
