#include "kestrova/cloud/RestRequest.h"

#include "kestrova/cloud/TransferStop.h"

#include "kestrova/platform/Error.h"

#include "ServiceEmulator.h"
#include "SystemFiles.h"
#include "TestCertificate.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace kestrova::cloud;
using kestrova::platform::Error;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::TestCertificate;

namespace {

// Begins every expected failure text. Outside the plain HTTP test the texts are compared whole, so
// rewording a message breaks these tests.
const QString Failed = u"La requête REST a échoué : "_s;

// Sends one listing request to base with the transport given; answers the message of the error it
// raised, or an empty text when it raised none.
QString failureOf(const QString& base, const TransportSettings& transport, const QString& token) {
    RestClient client(base, transport);
    RestResponse response;
    RestRequest request(client, response, "application/json");
    request.setResource(u"2/files/list_folder"_s);
    request.addParameter("Authorization", u"Bearer "_s + token);
    setjsonbody(u"{\"path\":\"\"}"_s, request);
    try {
        request.execute();
    } catch (const Error& error) {
        // The token must not leak into an error text. Callers need a non-empty token: every string
        // contains the empty one, so the check would fail.
        EXPECT_FALSE(error.message().contains(token)) << error.what();
        return error.message();
    }
    // A null string compares equal to QString() and to an empty text, so an Error has to carry a
    // message to be told from success.
    return {};
}

} // namespace

TEST(Transport, ADeadPortRaisesTheRestFailure) {
    ServiceEmulator service;
    // Taken before the stop, so the address names a port that was in use a moment ago and now has
    // no listener.
    const QString base = service.rpcUrl();
    service.stop();
    EXPECT_EQ(failureOf(base, service.settings().transport, service.token()),
              Failed + u"Impossible d'établir une connexion avec le serveur"_s);
}

// A stall counts as a break: the request goes again, and the time-out stands only when every try
// meets one.
TEST(Transport, AStalledAnswerRaisesAfterTheResponseTimeOutAtEveryTry) {
    ServiceEmulator service;
    TransportSettings transport = service.settings().transport;
    transport.responseTimeout = 1000ms;
    // Four stalls meet all four tries, so the error costs four time-outs of 1000 ms.
    service.stallNext(20, {}, 4);
    EXPECT_EQ(failureOf(service.rpcUrl(), transport, service.token()),
              Failed + u"Le délai d'attente de l'opération a expiré"_s);
    EXPECT_EQ(service.requests().size(), 4);

    // Without this the count below would be 4 + 4 = 8.
    service.clearRequests();
    // Three stalls leave the fourth try to succeed. Stalled requests are logged too, hence four
    // again.
    service.stallNext(20, {}, 3);
    EXPECT_EQ(failureOf(service.rpcUrl(), transport, service.token()), QString());
    EXPECT_EQ(service.requests().size(), 4);
}

// A peer that answers a byte now and then is never silent, yet moves fewer than stallBytes in the
// time-out: that is a stall too, and the request goes again.
TEST(Transport, AnAnswerThatDripsIsAStall) {
    ServiceEmulator service;
    TransportSettings transport = service.settings().transport;
    transport.responseTimeout = 1500ms;
    transport.stallBytes = 1000;
    service.dripNext(1, 0.25, {}, 4);
    EXPECT_EQ(failureOf(service.rpcUrl(), transport, service.token()),
              Failed + u"Le délai d'attente de l'opération a expiré"_s);
    EXPECT_EQ(service.requests().size(), 4);

    service.clearRequests();
    service.dripNext(1, 0.25, {}, 3);
    EXPECT_EQ(failureOf(service.rpcUrl(), transport, service.token()), QString());
    EXPECT_EQ(service.requests().size(), 4);
}

// A stop asked from another thread ends the transfer under way, stalled or not, and every request
// after it at once; only a last one allowed goes, until the stop's deadline.
TEST(Transport, AStopEndsTheTransferUnderWayAndAllButOneLastRequest) {
    ServiceEmulator service;
    TransportSettings transport = service.settings().transport;
    transport.stop = std::make_shared<TransferStop>();
    RestClient client(service.rpcUrl(), transport);
    RestResponse response;
    RestRequest request(client, response, "application/json");
    request.setResource(u"2/files/list_folder"_s);
    request.addParameter("Authorization", u"Bearer "_s + service.token());
    setjsonbody(u"{\"path\":\"\"}"_s, request);
    service.stallNext(60);
    std::thread closer([&] {
        std::this_thread::sleep_for(300ms);
        transport.stop->stop(std::chrono::steady_clock::now() + 4s);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(request.execute(), TransferStopped);
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

    service.clearRequests();
    EXPECT_THROW(request.execute(), TransferStopped);
    EXPECT_TRUE(service.requests().isEmpty());

    request.setLastOne(true);
    request.execute();
    EXPECT_EQ(response.statusCode(), 200);
    service.stallNext(60);
    const auto last = std::chrono::steady_clock::now();
    EXPECT_THROW(request.execute(), TransferStopped); // its deadline passes while it stalls
    EXPECT_LT(std::chrono::steady_clock::now() - last, 5s);
}

TEST(Transport, ALongTransferIsNotCutWhileDataFlows) {
    ServiceEmulator service;
    TransportSettings transport = service.settings().transport;
    transport.responseTimeout = 2000ms;
    RestClient client(service.contentUrl(), transport);
    RestResponse response;
    RestRequest request(client, response, "application/octet-stream");
    request.setResource(u"2/files/upload"_s);
    request.addParameter("Authorization", u"Bearer "_s + service.token());
    request.addParameter("Dropbox-API-Arg", u"{\"path\":\"/slow.bin\"}"_s);
    // 32 MiB at 8 MiB a second gives the four seconds; a body under 16 MiB would be sent within
    // the time-out and prove nothing.
    const QByteArray body(32 * 1024 * 1024, 'k');
    request.setBody(body);
    // Four seconds of sending, twice the time-out, with bytes moving all along.
    service.trickleNext(8 * 1024 * 1024);
    request.execute();
    EXPECT_EQ(response.statusCode(), 200);
    // QFileInfo gives size 0 for a missing file, so this catches a lost upload as well as a cut
    // one.
    EXPECT_EQ(QFileInfo(service.storage() + u"/slow.bin"_s).size(), body.size());
}

// A connection closed before any answer is tried again, up to four tries in all.
TEST(Transport, AConnectionClosedWithoutAnswerRaisesWhenEveryTryMeetsIt) {
    ServiceEmulator service;
    service.dropNext({}, 4);
    EXPECT_EQ(failureOf(service.rpcUrl(), service.settings().transport, service.token()),
              Failed + u"La connexion avec le serveur a été interrompue anormalement"_s);
    EXPECT_EQ(service.requests().size(), 4);

    service.clearRequests();
    // One drop fewer than the tries allowed: the last try gets its answer and no error comes out.
    service.dropNext({}, 3);
    EXPECT_EQ(failureOf(service.rpcUrl(), service.settings().transport, service.token()),
              QString());
    EXPECT_EQ(service.requests().size(), 4);
}

TEST(Transport, PlainHttpIsNeverUsed) {
    ServiceEmulator service;
    // The port is the emulator's live one, so the failure cannot be put down to a dead address.
    const QString message = failureOf(u"http://127.0.0.1:%1"_s.arg(service.port()),
                                      service.settings().transport, service.token());
    EXPECT_TRUE(message.startsWith(Failed)) << message.toStdString();
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST(Transport, APeerThatDoesNotVerifyIsRefused) {
    if (kestrova::testing::underWine())
        GTEST_SKIP() << "Wine's Schannel verifies no peer certificate: only Windows can show the "
                        "refusal";
    QTemporaryDir certificates;
    const TestCertificate stranger =
        TestCertificate::make(certificates.path(), u"stranger"_s, u"IP:127.0.0.1"_s);
    const TestCertificate otherName =
        TestCertificate::make(certificates.path(), u"localhost"_s, u"DNS:localhost"_s);
    const struct {
        const char* label;
        std::optional<TestCertificate> served; // absent: one made for 127.0.0.1
        QString trusted;                       // "served": the served one; empty: the system's
    } cases[] = {
        {"an authority that did not sign it", std::nullopt, stranger.certificateFile},
        {"the system's authorities only", std::nullopt, QString()},
        {"a certificate for another name", otherName, otherName.certificateFile},
    };
    for (const auto& c : cases) {
        ServiceEmulator service({.certificate = c.served});
        TransportSettings transport;
        transport.caFile = c.trusted;
        EXPECT_EQ(failureOf(service.rpcUrl(), transport, service.token()),
                  Failed + u"Le certificat du serveur n'a pas pu être vérifié"_s)
            << c.label;
        EXPECT_TRUE(service.requests().isEmpty()) << c.label;
    }
}
