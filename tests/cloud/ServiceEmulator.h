#pragma once

#include "ServiceProcess.h"
#include "TestCertificate.h"

#include "kestrova/cloud/ServiceSettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace kestrova::testing {

// One request as the emulator received it.
struct RecordedRequest {
    QByteArray host; // "rpc" or "content": the endpoint that received it
    QByteArray method;
    QByteArray path;                              // the request target, exactly as sent
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received, duplicates kept
    QByteArray body;                              // its first MiB
    qint64 bodySize = 0;

    // Every value of the header name, letter case ignored.
    QList<QByteArray> headerValues(QByteArrayView name) const;
    // Its value when the header came exactly once; empty otherwise.
    QByteArray header(QByteArrayView name) const;
};

// The storage-service emulator of tests/service, run for one test on 127.0.0.1 over HTTPS, with a
// certificate made for it, an empty account in a temporary folder and one accepted token. Like the
// service it serves the RPC routes and the content routes on two endpoints (two ports), and lists
// folders in no promised order. Started by the constructor, stopped by the destructor; the controls
// fail the calling test's process with std::runtime_error when the emulator does not answer.
class ServiceEmulator {
public:
    struct Options {
        QString token = QStringLiteral("sl.test-token_0123456789");
        // A certificate to serve instead of one made for 127.0.0.1.
        std::optional<TestCertificate> certificate;
    };

    ServiceEmulator();
    explicit ServiceEmulator(Options options);
    ~ServiceEmulator();
    ServiceEmulator(const ServiceEmulator&) = delete;
    ServiceEmulator& operator=(const ServiceEmulator&) = delete;

    // The RPC endpoint (folder calls, the token route) and the content endpoint (uploads,
    // downloads).
    quint16 port() const noexcept { return m_port; }
    quint16 contentPort() const noexcept { return m_contentPort; }
    QString rpcUrl() const;
    QString contentUrl() const;
    // The certificate the emulator serves, which is also the authority a client must trust. Under
    // Wine the test authority, which the prefix's root store trusts.
    const QString& caFile() const noexcept { return m_certificate.certificateFile; }
    // The account's root folder on disk.
    QString storage() const;
    // The storage at path (below its root, "/" first) as the emulator's own side sees it: a name
    // no Windows file name can hold (a '"') is reached there too. Folders are made there alike.
    bool storedFolderExists(const QString& path) const;
    bool storedExists(const QString& path) const;
    QString storedText(const QString& path) const;
    void makeStoredFolder(const QString& path) const;
    // A folder of the test run outside the account, for local files.
    QString scratch() const;
    const QString& token() const noexcept { return m_token; }
    // Both endpoints and the token route at the emulator, its certificate trusted, the production
    // time-outs and limits; a busy service's waits are passed over rather than slept. On Windows,
    // with the test authority served, no certificate file is named: the system's store trusts it,
    // as it trusts the real service's authority.
    cloud::ServiceSettings settings() const;

    QList<RecordedRequest> requests();
    void clearRequests();

    // Faults for the next request (of route, such as "files/upload", when given).
    void failNext(int status, const QByteArray& body = {}, const QString& route = {},
                  const QJsonObject& headers = {},
                  const QByteArray& contentType = "text/plain; charset=utf-8", int count = 1);
    // The service's 429 too_many_requests for the next count requests, naming the wait in its
    // "Retry-After" header and its body; without retryAfterSeconds, naming none.
    void busyNext(std::optional<int> retryAfterSeconds, const QString& route = {}, int count = 1);
    void stallNext(double seconds, const QString& route = {}, int count = 1);
    void dropNext(const QString& route = {}, int count = 1);
    // The next request is carried out, then its connection closed before the answer.
    void loseNextAnswer(const QString& route = {});
    // The next request's body is read at this rate, then answered as usual.
    void trickleNext(qint64 bytesPerSecond, const QString& route = {});
    // The next count answers (of route, when given) send their head at once, then their body
    // bytes at a time, one piece every intervalSeconds: a peer that never quite goes silent.
    void dripNext(int bytes, double intervalSeconds, const QString& route = {}, int count = 1);
    // The connection of the next request of route closes after afterBytes of the request's body
    // (Part::Body: an upload cut on its way) or of the answer's body (Part::Answer: a download
    // cut), the transfer standing still for stallSeconds first when given: a stall.
    enum class Part { Body, Answer };
    void cutNext(const QString& route, Part part, qint64 afterBytes, double stallSeconds = 0,
                 int count = 1);
    // The next download answers 200 with the whole file, whatever range it asks for.
    void answerWholeNext();
    // The next download's body goes out with its middle byte changed; its metadata tells the file
    // as stored.
    void garbleNextDownload();

    // The next file stored from an upload (of route, and with a path ending in nameSuffix, letter
    // case ignored, when given) is kept with one byte changed, and the answer carries the content
    // hash of what was kept: a service that corrupts silently.
    void corruptNextUpload(const QString& nameSuffix = {}, const QString& route = {});

    void setSingleUploadLimit(qint64 bytes);
    void setListPageSize(int entries);
    // How folders are listed from now on: "shuffle" (the default), "name" or "reverse" (by name,
    // backwards), for a test that must know the order the service gives.
    void setListOrder(const QString& order);
    // Every listing page from now on says there is more, with a new cursor.
    void setEndlessListing(bool endless);

    // Any control command of the emulator; answers its reply, throws when refused.
    QJsonObject command(const QJsonObject& command);
    // Stops the emulator early, so its port answers no more.
    void stop();

    // The content hash of each local file as the emulator computes it, in order.
    static QStringList contentHashes(const QStringList& files);

private:
    QTemporaryDir m_folder;
    QString m_token;
    TestCertificate m_certificate;
    bool m_servesTestAuthority = false;
    std::unique_ptr<ServiceProcess> m_process;
    quint16 m_port = 0;
    quint16 m_contentPort = 0;
};

} // namespace kestrova::testing
