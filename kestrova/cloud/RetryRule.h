#pragma once

#include "kestrova/cloud/ServiceSettings.h"
#include "kestrova/cloud/TransferAnswer.h"

#include <chrono>

namespace kestrova::cloud {

class RestResponse;
class TransferStop;

// The retry rule of one request. A busy service (an answer 429 or 503) or a transfer that broke
// (dropped, cut part-way, stalled) is tried again after the wait the answer names ("Retry-After",
// else the "retry_after" of its JSON body), else after 1, 2, 4, 8 s: at most maxTries tries and
// maxWaiting of waits together. A range that is not what the service holds is asked again at
// once. A stop ends a wait at once.
class RetryRule {
public:
    // once: a single try, whatever it comes to.
    RetryRule(const RetryPolicy& policy, TransferStop* stop, bool once);

    // After a try that came to outcome (the answer in response): whether the request goes again,
    // having waited as the rule says. Throws TransferStopped when a stop ends the wait.
    bool again(const TryOutcome& outcome, const RestResponse& response);

private:
    void wait(std::chrono::milliseconds wait);

    const RetryPolicy& m_policy;
    TransferStop* m_stop;
    int m_maxTries;
    int m_tries = 0;
    std::chrono::milliseconds m_waited{0};
};

} // namespace kestrova::cloud
