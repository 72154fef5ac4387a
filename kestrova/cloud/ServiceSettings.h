#pragma once

#include <QString>

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrova::cloud {

class TransferStop;

inline constexpr qint64 MiB = 1024 * 1024;

// How a request waits for a busy service: an answer 429 or 503, or a connection dropped before any
// answer, is sent again after the wait the answer names ("Retry-After"), else after 1, 2, 4, 8 s.
struct RetryPolicy {
    int maxTries = 4;
    // All the waits of one request together; a wait that would pass it is not made.
    std::chrono::milliseconds maxWaiting{60000};
    std::chrono::milliseconds firstWait{1000}; // doubled for each further try
    // Blocks for the wait; empty: the thread sleeps. Tests record the waits instead of sleeping.
    std::function<void(std::chrono::milliseconds)> wait;
};

// How a client reaches its endpoint. The defaults are the production values; tests pass their own.
struct TransportSettings {
    // PEM file of the authorities to trust; empty: the system's store. Peers are always verified.
    QString caFile;
    std::chrono::milliseconds connectTimeout{30000};
    // A transfer that moves fewer than stallBytes either way in responseTimeout has stalled and
    // counts as cut: a peer that drips a byte now and then is not waited for without end, and a
    // long upload is never cut while data flows. Checked about once a second.
    std::chrono::milliseconds responseTimeout{30000};
    qint64 stallBytes = 1000;
    // The largest answer kept in memory (a JSON document); a larger one is refused.
    qint64 largestAnswer = 64 * MiB;
    RetryPolicy retry;
    // Stops the online work of every client that shares it; made by CloudRequests when absent.
    std::shared_ptr<TransferStop> stop;
};

// Everything of the storage service that the program fixes and the tests change.
struct ServiceSettings {
    QString rpcUrl = QStringLiteral("https://api.dropboxapi.com");
    QString contentUrl = QStringLiteral("https://content.dropboxapi.com");
    // The OAuth token route (on the RPC host): renews access tokens, exchanges set-up codes.
    QString tokenUrl = QStringLiteral("https://api.dropboxapi.com/oauth2/token");
    // The page where the account's owner allows the application (opened in a browser).
    QString authorizeUrl = QStringLiteral("https://www.dropbox.com/oauth2/authorize");
    TransportSettings transport;
    // The service takes at most 150 MiB in one request; larger files go up through a session.
    qint64 singleUploadLimit = 150 * MiB;
    // A session's chunk: a multiple of the service's 4 MiB block, and the most a session request
    // carries (never more than singleUploadLimit).
    qint64 uploadChunkSize = 48 * MiB;
    // The largest file the service takes: one upload session carries at most 350 GB (decimal, as
    // the service publishes its limits).
    qint64 largestUpload = 350'000'000'000;
    // A listing of more pages than this is not read: a cursor that never ends pages for ever.
    int largestListingPages = 1000;
    // A sidecar is a few hundred bytes: one that comes down larger, in clear or encrypted, is no
    // sidecar, and is not written past this.
    qint64 largestSidecar = 64 * 1024;
    // After a stop (the window closes), how long the one deletion of a half backup may take.
    std::chrono::milliseconds stopGrace{4000};
};

} // namespace kestrova::cloud
