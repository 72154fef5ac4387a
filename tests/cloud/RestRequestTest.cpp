/*
 * Drives RestRequest against a ServiceEmulator and checks both ends of the exchange: what the
 * emulator recorded as received, and what the caller finds in the response or catches. A test
 * adjusts the prepared request, queues unusual answers with failNext or busyNext where it needs
 * them, then calls execute(). Each queued answer is used up by one try, so the queue has to match
 * the number of tries the client makes. Recorded requests pile up until clearRequests().
 */
#include "kestrova/cloud/RestRequest.h"

#include "kestrova/cloud/UploadSource.h"

#include "kestrova/platform/Error.h"

#include "ServiceEmulator.h"
#include "TestFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::cloud;
using kestrova::platform::Error;
using kestrova::testing::RecordedRequest;
using kestrova::testing::ServiceEmulator;

namespace {

class RestRequests : public testing::Test {
protected:
    // Members are initialised in the order they are declared: the client needs the emulator's URL
    // and transport, and the request needs the client and the response. Moving one of them up
    // would hand over an object that is not built yet.
    ServiceEmulator m_service;
    RestClient m_client{m_service.rpcUrl(), m_service.settings().transport};
    RestResponse m_response;
    RestRequest m_request{m_client, m_response, "application/json"};

    void SetUp() override {
        m_request.setResource(u"2/files/list_folder"_s);
        // Being added first, this parameter is param(0), which the test of refused header values
        // overwrites in place.
        m_request.addParameter("Authorization", u"Bearer "_s + m_service.token());
        // This body is 11 bytes long, the number the Content-Length checks expect.
        setjsonbody(u"{\"path\":\"\"}"_s, m_request);
    }

    // A wrong count is recorded as a failure without stopping the test. With no request at all,
    // value(0) gives a default-constructed one, so the caller's checks fail instead of reading
    // past the end of the list.
    RecordedRequest onlyRequest() {
        const QList<RecordedRequest> requests = m_service.requests();
        EXPECT_EQ(requests.size(), 1);
        return requests.value(0);
    }
};

} // namespace

TEST_F(RestRequests, LeadingSlashesOfTheResourceAndTrailingOnesOfTheBaseDoNotCount) {
    const struct {
        QString base;
        QString resource;
    } cases[] = {
        {m_service.rpcUrl(), u"2/files/create_folder_v2"_s},
        {m_service.rpcUrl(), u"/2/files/create_folder_v2"_s},
        {m_service.rpcUrl() + u"//"_s, u"//2/files/create_folder_v2"_s},
    };
    for (const auto& c : cases) {
        m_client.setBaseURL(c.base);
        m_request.setResource(c.resource);
        setjsonbody(u"{\"path\":\"/x\"}"_s, m_request);
        EXPECT_EQ(m_request.url(), m_service.rpcUrl() + u"/2/files/create_folder_v2"_s);
        // Without this, the second turn would find two recorded requests, and onlyRequest() would
        // hand back the one from the first turn.
        m_service.clearRequests();
        m_request.execute();
        EXPECT_EQ(onlyRequest().path, "/2/files/create_folder_v2") << c.resource.toStdString();
    }
}

TEST_F(RestRequests, EveryRequestCarriesTheFixedHeadersAndOneContentLength) {
    m_request.execute();
    const RecordedRequest sent = onlyRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
    EXPECT_EQ(sent.header("Accept-Charset"), "UTF-8, *;q=0.8");
    // headerValues() serves where absence or repetition matters: an empty list means the header
    // was not sent, a list of one that it was sent exactly once.
    EXPECT_TRUE(sent.headerValues("Accept-Encoding").isEmpty());
    EXPECT_TRUE(sent.headerValues("Expect").isEmpty());
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.headerValues("Content-Length"), QList<QByteArray>{"11"});
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + m_service.token().toUtf8());
    EXPECT_EQ(sent.body, "{\"path\":\"\"}");
}

TEST_F(RestRequests, AnEmptyBodyStillCarriesItsContentType) {
    RestRequest octets(m_client, m_response, "application/octet-stream");
    octets.setResource(u"2/files/download"_s);
    octets.setBody("leftover");
    // "leftover" is 8 bytes, so a body that outlived clearBody() would show as a Content-Length of
    // 8 instead of 0.
    octets.clearBody();
    octets.execute();
    const RecordedRequest sent = onlyRequest();
    EXPECT_EQ(sent.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(sent.headerValues("Content-Length"), QList<QByteArray>{"0"});
    EXPECT_EQ(sent.bodySize, 0);
}

TEST_F(RestRequests, ParametersGoInOrderAsIsOrUrlEncodedAndEmptyOnesStayHome) {
    m_request.addParameter("X-First", u"{\"path\":\"/a b\"}"_s);
    m_request.addParameter("X-Empty", QString());
    // The last argument asks for URL encoding, done on the UTF-8 bytes: the space becomes %20, the
    // slash %2F and é the pair %C3%A9. X-First has a space too but leaves the flag out, and goes
    // as it is.
    m_request.addParameter("X-Encoded", u"a b/é"_s, true);
    // The value has to equal the true body length, 11 here, as a differing one is refused.
    // Encoding leaves digits alone, so the flag does not alter it.
    m_request.addParameter("Content-Length", u"11"_s, true);
    m_request.execute();
    const RecordedRequest sent = onlyRequest();
    EXPECT_EQ(sent.header("X-First"), "{\"path\":\"/a b\"}");
    EXPECT_EQ(sent.header("X-Encoded"), "a%20b%2F%C3%A9");
    EXPECT_TRUE(sent.headerValues("X-Empty").isEmpty());
    // The parameter replaces the client's own length: one header, never two.
    EXPECT_EQ(sent.headerValues("Content-Length"), QList<QByteArray>{"11"});
    QList<QByteArray> names;
    for (const auto& header : sent.headers)
        names.append(header.first);
    // Only the relative order is checked, since headers the client adds itself may stand anywhere
    // between these.
    EXPECT_LT(names.indexOf("Authorization"), names.indexOf("X-First"));
    EXPECT_LT(names.indexOf("X-First"), names.indexOf("X-Encoded"));
}

TEST_F(RestRequests, HeaderValuesThatWouldBreakTheLineAreNotSent) {
    const struct {
        QByteArray name;
        QString value;
    } cases[] = {
        {"Authorization", u"Bearer "_s + m_service.token() + u"\r\nX-Injected: 1"_s},
        {"Authorization", u"Bearer "_s + m_service.token() + u"\n"_s},
        {"Content-Length", u"5"_s}, // not the body's length
    };
    for (const auto& c : cases) {
        // param(0) is the Authorization parameter from SetUp. Assigning to it replaces name, value
        // and encoding flag together, so a case leaves nothing behind for the next; in the last
        // one no Authorization is left at all.
        m_request.param(0) = {c.name, c.value, false};
        try {
            m_request.execute();
            ADD_FAILURE() << "sent " << c.value.toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.name)));
            // The message names the header but must not quote its value, because error texts may
            // be shown or logged and this value holds the token.
            EXPECT_FALSE(error.message().contains(m_service.token())) << error.what();
        }
    }
    // The refusal comes before anything is sent: after all three cases the emulator has still seen
    // no request.
    EXPECT_TRUE(m_service.requests().isEmpty());
}

TEST_F(RestRequests, StatusesBelow500ReturnAndFromThereRaiseTheStatusLine) {
    const struct {
        int status;
        const char* raised; // nullptr: returns normally
    } cases[] = {
        {200, nullptr},
        {302, nullptr}, // a redirect without a place to go is an answer like any other
        {400, nullptr},
        {401, nullptr},
        {409, nullptr},
        {413, nullptr},
        {429, nullptr},
        {499, nullptr},
        {500, "HTTP/1.1 500 Internal Server Error"},
        {503, "HTTP/1.1 503 Service Unavailable"},
        {507, "HTTP/1.1 507 Insufficient Storage"},
    };
    for (const auto& c : cases) {
        const QByteArray body = "answer " + QByteArray::number(c.status);
        // A busy service is asked four times; the answer stands when every try meets it.
        const bool busy = c.status == 429 || c.status == 503;
        // Queued just once, a 429 would be followed by the emulator's ordinary answer on the
        // second try, and the test would see 200. The other statuses are not tried again, so a
        // second copy would stay queued and spoil the next case.
        m_service.failNext(c.status, body, {}, {}, "text/plain; charset=utf-8", busy ? 4 : 1);
        if (c.raised) {
            try {
                m_request.execute();
                ADD_FAILURE() << "no error for " << c.status;
            } catch (const Error& error) {
                // The message is the status line alone; the body, such as "answer 500", is no part
                // of it.
                EXPECT_EQ(error.message(), QString::fromLatin1(c.raised));
            }
        } else {
            EXPECT_NO_THROW(m_request.execute()) << c.status;
            // Below 500 a refusal such as 409 is a plain result: execute() does not throw, so
            // callers have to look at the status themselves.
            EXPECT_EQ(m_response.statusCode(), c.status);
            EXPECT_EQ(m_response.rawBytes(), body);
        }
    }
}

TEST_F(RestRequests, TheAnswerAsJsonOnDemand) {
    const struct {
        QByteArray body;
        bool json;
    } cases[] = {
        {"{\"a\": [1, 2]}", true},
        {"null", true},
        {"[]", true},
        {"", false},
        {"not json", false},
        {"{\"a\": 1} {\"b\": 2}", false},
    };
    for (const auto& c : cases) {
        m_service.failNext(200, c.body, {}, {}, "application/json");
        m_request.execute();
        // The body "null" is valid JSON, so the optional holds a null value, which is not the same
        // as an empty optional. Two objects in a row fail as a whole; the first is not taken on
        // its own.
        EXPECT_EQ(m_response.jsonValue().has_value(), c.json) << c.body.toStdString();
        EXPECT_EQ(m_response.rawBytes(), c.body);
    }
    m_service.failNext(200, "{\"a\": [1, 2]}", {}, {}, "application/json");
    m_request.execute();
    EXPECT_EQ(m_response.jsonValue()->toObject().value("a"_L1).toArray().size(), 2);
}

TEST_F(RestRequests, TheAnswerAsTextThroughItsCharsetOrTheFallback) {
    // The same word in two encodings: é is the single byte E9 in ISO-8859-1 and the pair C3 A9 in
    // UTF-8. The UTF-16 row below gives its size, 6, because a literal with zero bytes would
    // otherwise be cut at the first one.
    const QByteArray latin1 = "\xE9t\xE9";
    const QByteArray utf8 = "\xC3\xA9t\xC3\xA9";
    const struct {
        QByteArray body;
        QByteArray contentType;
        QString fallback;
        QString text;
    } cases[] = {
        {latin1, "text/plain; charset=ISO-8859-1", u"UTF-8"_s, u"été"_s},
        {utf8, "text/plain; charset=\"utf-8\"", u"UTF-16"_s, u"été"_s},
        {utf8, "application/json", u"UTF-8"_s, u"été"_s},
        {QByteArray("\xE9\0t\0\xE9\0", 6), "application/octet-stream", u"UTF-16"_s, u"été"_s},
    };
    for (const auto& c : cases) {
        // Where the answer names a charset, the fallback is set to a different one, so the right
        // text proves that the header wins. The last two rows name none and can only be read
        // through the fallback.
        m_client.setFallbackCharsetEncoding(c.fallback);
        m_service.failNext(200, c.body, {}, {}, c.contentType);
        m_request.execute();
        EXPECT_EQ(m_response.content(), c.text) << c.contentType.toStdString();
        EXPECT_EQ(m_response.rawBytes(), c.body);
    }
    // Bytes that are no text in the fallback character set still give some text, never an error.
    m_client.setFallbackCharsetEncoding(u"UTF-16"_s);
    // Seven is an odd number of bytes, so the last one cannot make a whole UTF-16 unit.
    m_service.failNext(200, QByteArray("PK\x03\x04\xFF\xFE\xFD", 7), {}, {}, "application/zip");
    m_request.execute();
    EXPECT_FALSE(m_response.content().isEmpty());
    EXPECT_EQ(m_response.rawBytes().size(), 7);
}

TEST_F(RestRequests, RedirectsAreFollowedWithTheSameRequest) {
    // Only the first request meets this 307; the one sent on to the new place gets the emulator's
    // normal listing. Unlike 302, a 307 obliges the client to keep the method and the body.
    m_service.failNext(307, {}, {}, {{u"Location"_s, u"/2/files/list_folder"_s}});
    m_request.setResource(u"2/files/elsewhere"_s);
    m_request.execute();
    EXPECT_EQ(m_response.statusCode(), 200);
    EXPECT_TRUE(m_response.jsonValue()->toObject().contains("entries"_L1));
    const QList<RecordedRequest> requests = m_service.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, "/2/files/elsewhere");
    EXPECT_EQ(requests[1].path, "/2/files/list_folder");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "{\"path\":\"\"}");
    EXPECT_EQ(requests[1].header("Authorization"), requests[0].header("Authorization"));
}

TEST_F(RestRequests, CookiesAreKeptForTheNextRequestOfTheClient) {
    m_service.failNext(200, "{}", {}, {{u"Set-Cookie"_s, u"visit=42; Path=/; Secure"_s}});
    m_request.execute();
    // The same request object goes out again with nothing added to it, so the cookie can only come
    // from what the client kept. Just the name and value return to the service; Path and Secure do
    // not.
    m_request.execute();
    const QList<RecordedRequest> requests = m_service.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].headerValues("Cookie").isEmpty());
    EXPECT_EQ(requests[1].header("Cookie"), "visit=42");
}

TEST_F(RestRequests, ABodyFileThatShrinksWhileSentRaisesTheFileError) {
    const QString file = m_service.scratch() + u"/short.bin"_s;
    kestrova::testing::writeFile(file, "0123456789");
    RestRequest octets(m_client, m_response, "application/octet-stream");
    octets.setResource(u"2/files/upload"_s);
    // The source is made while the file still has 10 bytes. The body set below promises all 10,
    // but reading runs dry after 4.
    FileUploadSource source(file);
    // Shorter once measured: another program cut it while the backup was sent.
    ASSERT_TRUE(QFile::resize(file, 4));
    octets.setBodyFromSource(source, 0, 10);
    try {
        octets.execute();
        FAIL() << "no error";
    } catch (const Error& error) {
        // The path in the message shows that the read error itself reached the caller, not a
        // general report of a broken transfer.
        EXPECT_TRUE(error.message().contains(file)) << error.what();
    }
}

// Nothing is thrown through libcurl: an error met in a callback ends the transfer and reaches the
// caller as it was thrown, whatever its type, and the client serves the next request as usual.
TEST_F(RestRequests, AnErrorInACallbackEndsTheRequestWithThatError) {
    // It derives from nothing, so a handler for std::exception would miss it: only code that
    // carries any thrown type across the callback can deliver it here.
    struct Unexpected {
        int code;
    };
    const struct {
        const char* what;
        std::function<void()> raise;
        QString message; // of a platform::Error; empty: an Unexpected with code 7
    } cases[] = {
        {"the platform's error", [] { throw Error(u"le suivi a échoué"_s); },
         u"le suivi a échoué"_s},
        {"memory running out", [] { throw std::bad_alloc(); }, {}},
        {"anything else", [] { throw Unexpected{7}; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The observer is called during the transfer, which makes it a handy way to throw from
        // inside a callback. It refers to c, so it must not outlive this turn of the loop.
        m_request.setTransferObserver([&](qint64, qint64, qint64) { c.raise(); });
        try {
            m_request.execute();
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            // The expected message is empty in the other two cases, so an error turned into a
            // platform Error with some text fails here.
            EXPECT_EQ(error.message(), c.message);
        } catch (const std::bad_alloc&) {
            EXPECT_STREQ(c.what, "memory running out");
        } catch (const Unexpected& unexpected) {
            EXPECT_EQ(unexpected.code, 7);
        }
        // Without the observer, the same request on the same client has to succeed, which shows
        // that the failed transfer left neither in a broken state.
        m_request.setTransferObserver({});
        m_request.execute();
        EXPECT_EQ(m_response.statusCode(), 200);
    }
}

// A busy service is waited for: 429 or 503 sends the same request again after the wait the answer
// names, else after 1, 2, 4 s; four tries and 60 s of waiting at most. Then the last answer goes
// on as any other. Waits are recorded, never slept. (A dropped connection: Transport.)
TEST_F(RestRequests, ABusyServiceIsAskedAgainAfterTheWaitItNames) {
    using namespace std::chrono_literals;
    using Waits = QList<std::chrono::milliseconds>;
    // The wait of 5 s stands in the body alone: the case that uses it passes no headers, so the
    // client has to read the JSON to find it.
    const QByteArray busyBody =
        R"({"error_summary": "too_many_requests/..", "error": {"reason": {".tag": "too_many_requests"}, "retry_after": 5}})";
    // The limit of 60 s applies to the sum of the waits. With 30 s named each time, two waits make
    // exactly 60 and are made; a third would make 90, so the third 429 stands. A first wait of 61
    // s is already too long, and the first answer stands after a single request.
    const struct {
        const char* what;
        std::function<void(ServiceEmulator&)> faults;
        Waits waits;
        int status;         // of the answer that stands
        const char* raised; // or the error raised instead
    } cases[] = {
        {"429 naming 3 s", [](auto& s) { s.busyNext(3); }, {3s}, 200, nullptr},
        {"429 naming no wait, twice",
         [](auto& s) { s.busyNext(std::nullopt, {}, 2); },
         {1s, 2s},
         200,
         nullptr},
        {"429 naming it in the body only",
         [&](auto& s) { s.failNext(429, busyBody, {}, {}, "application/json"); },
         {5s},
         200,
         nullptr},
        {"503 three times",
         [](auto& s) { s.failNext(503, "later", {}, {}, "text/plain", 3); },
         {1s, 2s, 4s},
         200,
         nullptr},
        {"503 at every try",
         [](auto& s) { s.failNext(503, "later", {}, {}, "text/plain", 4); },
         {1s, 2s, 4s},
         0,
         "HTTP/1.1 503 Service Unavailable"},
        {"429 at every try", [](auto& s) { s.busyNext(0, {}, 4); }, {0s, 0s, 0s}, 429, nullptr},
        {"a wait past 60 s is not made", [](auto& s) { s.busyNext(61); }, {}, 429, nullptr},
        {"60 s of waiting in all",
         [](auto& s) { s.busyNext(30, {}, 3); },
         {30s, 30s},
         429,
         nullptr},
        {"another server error is no busy service",
         [](auto& s) { s.failNext(500, "bug"); },
         {},
         0,
         "HTTP/1.1 500 Internal Server Error"},
        {"a refusal is no busy service", [](auto& s) { s.failNext(409, "{}"); }, {}, 409, nullptr},
    };
    // Declared before the client, so that it outlives the hook, which holds a reference to it. As
    // the hook only notes the wait and returns, the cases that name long waits finish at once.
    Waits waits;
    TransportSettings transport = m_service.settings().transport;
    transport.retry.wait = [&waits](std::chrono::milliseconds wait) {
        waits.append(wait);
    };
    // A client of its own, because the fixture's was built from transport settings without this
    // hook.
    RestClient client(m_service.rpcUrl(), transport);
    RestRequest request(client, m_response, "application/json");
    request.setResource(u"2/files/list_folder"_s);
    request.addParameter("Authorization", u"Bearer "_s + m_service.token());
    setjsonbody(u"{\"path\":\"\"}"_s, request);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        waits.clear();
        m_service.clearRequests();
        c.faults(m_service);
        if (c.raised) {
            try {
                request.execute();
                ADD_FAILURE() << "no error";
            } catch (const Error& error) {
                EXPECT_EQ(error.message(), QString::fromLatin1(c.raised));
            }
        } else {
            EXPECT_NO_THROW(request.execute());
            EXPECT_EQ(m_response.statusCode(), c.status);
        }
        EXPECT_EQ(waits, c.waits);
        // Each try is the same request, its body whole.
        const QList<RecordedRequest> sent = m_service.requests();
        // Each wait is followed by one more try, so n waits mean n + 1 requests: 1, 2 and 4 s give
        // four, and no wait gives one.
        EXPECT_EQ(sent.size(), c.waits.size() + 1);
        for (const RecordedRequest& each : sent)
            EXPECT_EQ(each.body, "{\"path\":\"\"}");
    }
}
