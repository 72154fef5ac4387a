#pragma once

#include <QString>

#include <curl/curl.h>

namespace kestrova::cloud {

class RestResponse;
struct TransferState;

// What one try of a request came to.
struct TryOutcome {
    enum class Kind {
        Answered, // a whole answer, in the response object
        Broken,   // no whole answer: dropped, cut part-way or stalled; worth another try
        Restart,  // the range asked for is not what the service holds; target emptied
        Failed,   // no answer, and none would come to another try
        Stopped,  // the online work was stopped
    } kind = Kind::Answered;
    QString message; // for Broken and Failed
};

// Reads what libcurl's result, the transfer's state and the status received make of one try, and
// finishes the response object of an answer. Throws what a callback met.
TryOutcome readTryOutcome(CURL* curl, CURLcode code, const TransferState& state,
                          const char* errorBuffer, RestResponse& response);

} // namespace kestrova::cloud
