#include "kestrova/cloud/RetryRule.h"

#include "kestrova/cloud/RestResponse.h"
#include "kestrova/cloud/TransferStop.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

namespace {

// The service is busy: too many requests, or unavailable for a while.
bool busyStatus(int status) {
    return status == 429 || status == 503;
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

RetryRule::RetryRule(const RetryPolicy& policy, TransferStop* stop, bool once)
    : m_policy(policy), m_stop(stop), m_maxTries(once ? 1 : policy.maxTries) {}

bool RetryRule::again(const TryOutcome& outcome, const RestResponse& response) {
    using Kind = TryOutcome::Kind;
    ++m_tries;
    if (m_tries >= m_maxTries)
        return false;
    if (outcome.kind == Kind::Restart)
        return true;
    const bool busy = outcome.kind == Kind::Broken ||
                      (outcome.kind == Kind::Answered && busyStatus(response.statusCode()));
    if (!busy)
        return false;
    std::optional<std::chrono::milliseconds> named;
    if (outcome.kind == Kind::Answered)
        named = namedWait(response);
    const std::chrono::milliseconds next =
        named.value_or(m_policy.firstWait * (qint64(1) << std::min(m_tries - 1, 30)));
    if (m_waited + next > m_policy.maxWaiting)
        return false;
    m_waited += next;
    wait(next);
    return true;
}

void RetryRule::wait(std::chrono::milliseconds wait) {
    if (m_policy.wait)
        m_policy.wait(wait);
    else if (m_stop)
        m_stop->sleepFor(wait);
    else
        std::this_thread::sleep_for(wait);
    if (m_stop && m_stop->stopped())
        throw TransferStopped();
}

} // namespace kestrova::cloud
