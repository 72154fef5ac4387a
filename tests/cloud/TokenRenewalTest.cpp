/*
 * Checks when CloudRequests trades its refresh token for a new access token, and what it does when
 * that fails. For each test the fixture starts an emulator, a client with small upload limits and
 * an application whose refresh token the emulator knows. A test then authorises the client, sets
 * up an expiry, a revocation or a fault, makes a call, and compares the recorded requests and the
 * number of renewals with what it expects. Requests are cleared just before the call under test
 * where earlier traffic would spoil the comparison.
 */
#include "kestrova/cloud/AccountExpired.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/ProvenDownload.h"
#include "kestrova/platform/Error.h"

#include "ServiceEmulator.h"
#include "ServiceTokens.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrlQuery>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::cloud;
using kestrova::platform::Error;
using kestrova::testing::readFile;
using kestrova::testing::RecordedRequest;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::ServiceTokens;
using kestrova::testing::writeFile;

namespace {

const QString AppKey = u"k7app0test"_s;
const QString RefreshToken = u"rt.Preset-Refresh_Token-42"_s;
// Line 1 of a four-line file: an access token the service no longer knows.
const QString LineOneToken = u"sl.line-one-stale"_s;
// The tag "expired_access_token" is what makes the client renew. A 401 with another tag, such as
// "invalid_access_token", is handed back to the caller as a refusal.
const QByteArray ExpiredAnswer =
    R"({"error_summary": "expired_access_token/..", "error": {".tag": "expired_access_token"}})";
const QByteArray TokenPath = "/oauth2/token";
const QString Expected = u"Erreur, la connexion au compte en ligne a expiré : recréez le fichier "
                         u"mvcloud.lic"_s;

// Same bytes for the same size on every run, so a failure can be repeated. For size 5 the first
// byte is 5 and the second (7919 + 5) % 251 = 143. The pattern repeats after 251 bytes, which does
// not divide the 16384 of a chunk, so neighbouring chunks differ and a lost or swapped one shows
// in the comparison.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + size) % 251);
    return bytes;
}

QList<QByteArray> paths(const QList<RecordedRequest>& requests) {
    QList<QByteArray> list;
    for (const RecordedRequest& request : requests)
        list << request.path;
    return list;
}

// Each kind of request the program sends, by its route, with a call that sends it and tells
// whether the call did its work. The account holds the folders "one" (with a file) and "two".
struct RouteCase {
    QString route;
    // The client is a parameter, not captured, so a case built earlier still works on the client
    // in use after m_requests has been replaced.
    std::function<bool(CloudRequests&)> call;
};

class TokenRenewal : public testing::Test {
protected:
    // Small upload limits, so that sessions of a few chunks can be refused halfway.
    static constexpr qint64 Limit = 64 * 1024;
    // A quarter of Limit, so a file just above the limit already takes a start, several appends
    // and a finish.
    static constexpr qint64 Chunk = 16 * 1024;

    ServiceEmulator m_service;
    // Declared after m_service, whose reference it keeps: members are built in this order and
    // destroyed in the reverse one.
    ServiceTokens m_tokens{m_service};
    std::optional<CloudRequests> m_requests;

    void SetUp() override {
        ServiceSettings settings = m_service.settings();
        // Client and emulator get the same limit, so the size at which the client changes to a
        // session is also the one the emulator applies.
        settings.singleUploadLimit = Limit;
        settings.uploadChunkSize = Chunk;
        m_service.setSingleUploadLimit(Limit);
        m_requests.emplace(settings);
        // The client itself is not authorised yet; a test does that with lasting() or by loading
        // an account file.
        m_tokens.addApp(AppKey, RefreshToken);
    }

    CloudRequests& cloud() { return *m_requests; }

    // Every kind of request, after laying out what the calls work on.
    QList<RouteCase> everyKindOfRequest() {
        // The cases depend on their order. The listing that expects exactly two folders runs
        // before "new" and "up" are created, and the last case deletes the "new" that
        // create_folder_v2 made.
        QDir(m_service.storage()).mkpath(u"one"_s);
        QDir(m_service.storage()).mkpath(u"two"_s);
        writeFile(stored(u"/one/x.zip"_s), "x");
        // 4 * 16384 + 5 = 65541 bytes, five above the limit of 65536, so this file goes through a
        // session while small.zip goes in a single request.
        const QByteArray big = randomBytes(4 * Chunk + 5);
        writeFile(local(u"big.zip"_s), big);
        writeFile(local(u"small.zip"_s), "small");
        return {
            {u"files/list_folder"_s,
             [](CloudRequests& cloud) {
                 return cloud.listFolder().has_value();
             }},
            {u"files/list_folder/continue"_s,
             [](CloudRequests& cloud) {
                 const auto listing = cloud.listFolder();
                 // Both folders must be found, so a lost second page fails the case. The continue
                 // route is reached because the tests set the page size to 1 before running the
                 // cases.
                 return listing && listing->folders.size() == 2;
             }},
            {u"files/create_folder_v2"_s,
             [this](CloudRequests& cloud) {
                 return cloud.createFolder(u"new"_s).statusCode() == 200 &&
                        QFileInfo(stored(u"/new"_s)).isDir();
             }},
            {u"files/upload"_s,
             [this](CloudRequests& cloud) {
                 return cloud.upload(local(u"small.zip"_s), u"/up/small.zip"_s).statusCode() ==
                            200 &&
                        readFile(stored(u"/up/small.zip"_s)) == "small";
             }},
            {u"files/upload_session/start"_s,
             [this, big](CloudRequests& cloud) {
                 // The three session cases send the same file to different targets, so a file left
                 // by an earlier case cannot make a later one pass.
                 return cloud.upload(local(u"big.zip"_s), u"/up/b1.zip"_s).statusCode() == 200 &&
                        readFile(stored(u"/up/b1.zip"_s)) == big;
             }},
            {u"files/upload_session/append_v2"_s,
             [this, big](CloudRequests& cloud) {
                 return cloud.upload(local(u"big.zip"_s), u"/up/b2.zip"_s).statusCode() == 200 &&
                        readFile(stored(u"/up/b2.zip"_s)) == big;
             }},
            {u"files/upload_session/finish"_s,
             [this, big](CloudRequests& cloud) {
                 return cloud.upload(local(u"big.zip"_s), u"/up/b3.zip"_s).statusCode() == 200 &&
                        readFile(stored(u"/up/b3.zip"_s)) == big;
             }},
            {u"files/download"_s,
             [this](CloudRequests& cloud) {
                 // The refusal is never taken for the file; the second answer fills it.
                 const QString file = local(u"x.zip"_s);
                 return downloadProven(cloud, u"/one/x.zip"_s, file) == DownloadOutcome::Proven &&
                        readFile(file) == readFile(stored(u"/one/x.zip"_s));
             }},
            {u"files/delete_v2"_s,
             [this](CloudRequests& cloud) {
                 return cloud.deletePath(u"/new"_s).statusCode() == 200 &&
                        !QFileInfo::exists(stored(u"/new"_s));
             }},
        };
    }

    // What loadcloudaccount does with a four-line file.
    void lasting(const QString& appKey = AppKey) {
        // The emulator never issued this token, so a call that succeeds after lasting() must have
        // been sent with a renewed one.
        cloud().authorize(LineOneToken);
        cloud().keepAuthorized(appKey, RefreshToken);
    }

    QString local(const QString& name) const { return QDir(m_service.scratch()).filePath(name); }
    QString stored(const QString& path) const { return m_service.storage() + path; }

    // Counted by the emulator, not by the client. A renewal answered as busy and then repeated
    // adds one, as the busy-service test relies on.
    int refreshes() { return m_tokens.calls(u"refresh_token"_s); }

    // A message must never carry the refresh token or an access token (they all begin "sl.").
    static void expectNoSecret(const QString& message) {
        EXPECT_FALSE(message.contains(RefreshToken)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"sl."_s)) << message.toStdString();
    }
};

} // namespace

TEST_F(TokenRenewal, AFourLineFileRenewsOnceBeforeTheFirstRequest) {
    QTemporaryDir base;
    writeFile(base.filePath(u"mvcloud.lic"_s),
              formatCloudAccount({LineOneToken, u"5"_s, AppKey, RefreshToken}));
    QString olimit;
    loadcloudaccount(base.path(), cloud(), olimit,
                     {[] {},
                      [] {
                      }});
    EXPECT_TRUE(m_service.requests().isEmpty()) << "loading the file sends nothing";

    // The renewal is put off until this first call. The two calls after it reuse its token, which
    // is why the count stays at 1 for three calls.
    ASSERT_TRUE(cloud().listFolder());
    EXPECT_EQ(cloud().createFolder(u"A"_s).statusCode(), 200);
    ASSERT_TRUE(cloud().listFolder());
    EXPECT_EQ(refreshes(), 1);

    const QList<RecordedRequest> requests = m_service.requests();
    ASSERT_EQ(paths(requests),
              (QList<QByteArray>{TokenPath, "/2/files/list_folder", "/2/files/create_folder_v2",
                                 "/2/files/list_folder"}));
    const RecordedRequest& renewal = requests[0];
    EXPECT_EQ(renewal.method, "POST");
    EXPECT_TRUE(renewal.headerValues("Authorization").isEmpty());
    EXPECT_EQ(renewal.headerValues("Content-Type"),
              QList<QByteArray>{"application/x-www-form-urlencoded"});
    const QUrlQuery form(QString::fromLatin1(renewal.body));
    // Compared as an ordered list of decoded pairs, so a reordered, repeated or additional field
    // fails as well as a wrong value.
    EXPECT_EQ(form.queryItems(QUrl::FullyDecoded),
              (QList<std::pair<QString, QString>>{{u"grant_type"_s, u"refresh_token"_s},
                                                  {u"refresh_token"_s, RefreshToken},
                                                  {u"client_id"_s, AppKey}}));

    // The three calls carry the renewed token, never line 1 of the file.
    const QByteArray authorization = requests[1].header("Authorization");
    EXPECT_TRUE(authorization.startsWith("Bearer sl.u.")) << authorization.data();
    for (qsizetype i = 2; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].header("Authorization"), authorization);
    EXPECT_EQ(cloud().rstrqst2().param(0).value.toLatin1(), authorization);
    EXPECT_EQ(cloud().rstrqst3().param(0).value.toLatin1(), authorization);
}

TEST_F(TokenRenewal, ATwoLineFileNeverCallsTheTokenRoute) {
    QTemporaryDir base;
    writeFile(base.filePath(u"mvcloud.lic"_s), formatCloudAccount({m_service.token(), u"5"_s}));
    QString olimit;
    loadcloudaccount(base.path(), cloud(), olimit,
                     {[] {},
                      [] {
                      }});
    ASSERT_TRUE(cloud().listFolder());

    // Even a token the service calls expired is only a refusal, as before.
    m_tokens.expireAccessTokens();
    // Without a refresh token there is nothing to renew with, so the 401 comes back as an empty
    // listing here and as an ordinary answer below, without an exception.
    EXPECT_FALSE(cloud().listFolder());
    const RestResponse& refused = cloud().createFolder(u"A"_s);
    EXPECT_EQ(refused.statusCode(), 401);
    EXPECT_TRUE(refused.rawBytes().contains("expired_access_token"));
    EXPECT_FALSE(QFileInfo::exists(stored(u"/A"_s)));

    EXPECT_EQ(refreshes(), 0);
    EXPECT_FALSE(paths(m_service.requests()).contains(TokenPath));
    EXPECT_EQ(cloud().rstrqst1().param(0).value, u"Bearer "_s + m_service.token());
}

TEST_F(TokenRenewal, ExpiryBetweenTwoCallsRenewsOnceAndTheCallSucceeds) {
    lasting();
    ASSERT_TRUE(cloud().listFolder());
    // Kept to show that the refused upload still carried the old token and the repeated one did
    // not.
    const QByteArray firstToken = m_service.requests().last().header("Authorization");

    m_tokens.expireAccessTokens();
    m_service.clearRequests();
    // 65533 bytes, three below the limit: the largest kind of body that still travels in one
    // request, so the repeat has to send nearly 64 KiB again from the start.
    const QByteArray content = randomBytes(Limit - 3);
    writeFile(local(u"a.zip"_s), content);
    EXPECT_EQ(cloud().upload(local(u"a.zip"_s), u"/A/a.zip"_s).statusCode(), 200);
    EXPECT_EQ(readFile(stored(u"/A/a.zip"_s)), content);
    EXPECT_EQ(refreshes(), 2); // the one before the first request, and this one

    const QList<RecordedRequest> requests = m_service.requests();
    ASSERT_EQ(paths(requests),
              (QList<QByteArray>{"/2/files/upload", TokenPath, "/2/files/upload"}));
    EXPECT_EQ(requests[0].header("Authorization"), firstToken);
    const QByteArray renewed = requests[2].header("Authorization");
    EXPECT_NE(renewed, firstToken);
    // A repeat that went on from where the first body ended would send too little.
    EXPECT_EQ(requests[2].bodySize, content.size());

    // The renewed token is in memory only: no file of the run holds it.
    QDirIterator files(m_service.scratch(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = readFile(files.next());
        // mid(7) drops "Bearer " and leaves the bare token, which is the form a file would hold.
        EXPECT_FALSE(bytes.contains(renewed.mid(7))) << files.filePath().toStdString();
        EXPECT_FALSE(bytes.contains(RefreshToken.toLatin1())) << files.filePath().toStdString();
    }
}

TEST_F(TokenRenewal, EveryKindOfRequestIsSentOnceMoreWithTheRenewedToken) {
    const QList<RouteCase> cases = everyKindOfRequest();
    lasting();
    // With this renewal done, the one counted in each case below can come only from the refusal
    // the case provokes.
    ASSERT_TRUE(cloud().listFolder()); // the renewal before the first request
    // With one entry to a page, listing two folders needs the continue route, which would
    // otherwise not be called.
    m_service.setListPageSize(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        const int before = refreshes();
        // The fault waits for its route, so in a session the requests before it pass. For
        // append_v2, the start is accepted and the first append is refused.
        m_service.failNext(401, ExpiredAnswer, c.route, {}, "application/json");
        m_service.clearRequests();
        EXPECT_TRUE(c.call(cloud()));
        EXPECT_EQ(refreshes(), before + 1);

        // The refused request, the renewal, the same request again with the new token.
        const QList<RecordedRequest> requests = m_service.requests();
        const QByteArray path = "/2/" + c.route.toLatin1();
        const qsizetype refusedAt = paths(requests).indexOf(path);
        // The two requests after the refused one are read below, so both must exist. Going on to
        // the next route, rather than leaving the test, keeps the remaining cases running.
        if (refusedAt < 0 || refusedAt + 2 >= requests.size()) {
            ADD_FAILURE() << "no refused request followed by a renewal and the request again";
            continue;
        }
        EXPECT_EQ(requests[refusedAt + 1].path, TokenPath);
        const RecordedRequest& again = requests[refusedAt + 2];
        EXPECT_EQ(again.path, path);
        EXPECT_NE(again.header("Authorization"), requests[refusedAt].header("Authorization"));
        EXPECT_EQ(again.bodySize, requests[refusedAt].bodySize);
        EXPECT_EQ(again.body, requests[refusedAt].body);
        // header() gives an empty value for a header that was not sent, so routes without this one
        // compare equal as well.
        EXPECT_EQ(again.header("Dropbox-API-Arg"), requests[refusedAt].header("Dropbox-API-Arg"));
    }
}

// A busy service is waited for on every kind of request, the token renewal included: the answer
// 429 is followed, after the wait it names, by the same request again, its body from its start.
TEST_F(TokenRenewal, EveryKindOfRequestWaitsForABusyServiceAndCompletes) {
    QList<std::chrono::milliseconds> waits;
    ServiceSettings settings = m_service.settings();
    settings.singleUploadLimit = Limit;
    settings.uploadChunkSize = Chunk;
    // The waits are recorded instead of slept, which keeps the test fast and lets it check the
    // length asked for.
    settings.transport.retry.wait = [&waits](std::chrono::milliseconds wait) {
        waits.append(wait);
    };
    // A new client is needed because the wait function is part of the settings it is made from. It
    // replaces the one of SetUp before lasting(), since the authorisation belongs to the client.
    m_requests.emplace(settings);
    QList<RouteCase> cases = everyKindOfRequest();
    cases.append({u"oauth2/token"_s, [this](CloudRequests& cloud) {
                      // The client already holds a current token at this point, so keepAuthorized
                      // is called again to force a renewal, and the busy answer then meets that
                      // renewal instead of the listing.
                      const int before = refreshes();
                      cloud.keepAuthorized(AppKey, RefreshToken); // renewed before the next call
                      return cloud.listFolder().has_value() && refreshes() == before + 1;
                  }});
    lasting();
    ASSERT_TRUE(cloud().listFolder());
    m_service.setListPageSize(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        waits.clear();
        m_service.busyNext(2, c.route);
        m_service.clearRequests();
        EXPECT_TRUE(c.call(cloud()));
        // One entry of 2000 ms: the client waited once, for the time the service named, and not by
        // a delay of its own.
        EXPECT_EQ(waits, QList<std::chrono::milliseconds>{std::chrono::seconds(2)});

        const QList<RecordedRequest> requests = m_service.requests();
        // The token route stands at the root, "/oauth2/token", while the others carry the version
        // prefix, as in "/2/files/upload".
        const QByteArray path =
            (c.route.startsWith(u"oauth2/"_s) ? "/" : "/2/") + c.route.toLatin1();
        const qsizetype busyAt = paths(requests).indexOf(path);
        if (busyAt < 0 || busyAt + 1 >= requests.size()) {
            ADD_FAILURE() << "no busy answer followed by the request again";
            continue;
        }
        const RecordedRequest& again = requests[busyAt + 1];
        EXPECT_EQ(again.path, path);
        // The same token on both: a busy answer is a reason to wait, not to renew. For the token
        // route both values are empty.
        EXPECT_EQ(again.header("Authorization"), requests[busyAt].header("Authorization"));
        EXPECT_EQ(again.bodySize, requests[busyAt].bodySize);
        EXPECT_EQ(again.body, requests[busyAt].body);
        EXPECT_EQ(again.header("Dropbox-API-Arg"), requests[busyAt].header("Dropbox-API-Arg"));
    }
}

TEST_F(TokenRenewal, ARequestIsSentOnceMoreAndNoMore) {
    // Every token the route issues has lapsed before it is used.
    m_tokens.setLifetime(0);
    // With lifetime 0 the run is: renew, create refused, renew, create refused. The second refusal
    // goes back to the caller as a 401; without that limit the client would renew for ever.
    lasting();
    const RestResponse& answer = cloud().createFolder(u"A"_s);
    EXPECT_EQ(answer.statusCode(), 401);
    EXPECT_EQ(refreshes(), 2);
    EXPECT_EQ(paths(m_service.requests()),
              (QList<QByteArray>{TokenPath, "/2/files/create_folder_v2", TokenPath,
                                 "/2/files/create_folder_v2"}));
    EXPECT_FALSE(QFileInfo::exists(stored(u"/A"_s)));
}

TEST_F(TokenRenewal, ARefusedRenewalRaisesAccountExpiredBeforeAnyCall) {
    const struct {
        const char* label;
        QString appKey;
        std::function<void(ServiceTokens&)> prepare;
    } cases[] = {
        {"revoked", AppKey,
         [](ServiceTokens& tokens) {
             tokens.revoke(RefreshToken);
         }},
        {"application unknown", u"k7gone"_s,
         [](ServiceTokens&) {
         }},
        {"granted to another application", u"k7other"_s,
         [](ServiceTokens& tokens) {
             tokens.addApp(u"k7other"_s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh client for each case, so that no token or application key of the case before is
        // carried over.
        m_requests.emplace(m_service.settings());
        c.prepare(m_tokens);
        lasting(c.appKey);
        m_service.clearRequests();
        try {
            // A renewal that is refused throws, whereas a listing refused for a two-line account
            // merely comes back empty.
            cloud().listFolder();
            ADD_FAILURE() << "no error";
        } catch (const AccountExpired& error) {
            EXPECT_EQ(error.message(), Expected);
            expectNoSecret(error.message());
        }
        // The refused renewal is the whole traffic: the listing itself was never sent with the
        // stale token.
        EXPECT_EQ(paths(m_service.requests()), QList<QByteArray>{TokenPath});
        // It is a platform error like any other, for handlers that do not single it out.
        EXPECT_THROW(cloud().createFolder(u"A"_s), Error);
        EXPECT_FALSE(QFileInfo::exists(stored(u"/A"_s)));
    }
}

TEST_F(TokenRenewal, ARevocationFoundAtARenewalDuringARunStopsTheUpload) {
    lasting();
    ASSERT_TRUE(cloud().listFolder());
    // Both are needed. The expiry makes the upload come back as expired, which starts a renewal,
    // and the revocation makes that renewal fail. Revoked alone, the current token would be called
    // invalid and no renewal tried.
    m_tokens.expireAccessTokens();
    m_tokens.revoke(RefreshToken);
    writeFile(local(u"a.zip"_s), "archive");
    m_service.clearRequests();
    try {
        cloud().upload(local(u"a.zip"_s), u"/A/a.zip"_s);
        ADD_FAILURE() << "no error";
    } catch (const AccountExpired& error) {
        EXPECT_EQ(error.message(), Expected);
    }
    EXPECT_EQ(paths(m_service.requests()), (QList<QByteArray>{"/2/files/upload", TokenPath}));
    EXPECT_FALSE(QFileInfo::exists(stored(u"/A/a.zip"_s)));
}

TEST_F(TokenRenewal, ATokenRouteAnswerThatCannotBeUsedStopsBeforeAnyCall) {
    const QString unreadable = u"La réponse du service de stockage est illisible"_s;
    const struct {
        const char* label;
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {"not JSON", 200, "<html>sign in</html>", unreadable},
        {"no access token", 200, R"({"token_type": "bearer", "expires_in": 14400})", unreadable},
        {"a token that cannot go in a header", 200,
         R"({"access_token": "sl.a\r\nX-Evil: 1", "token_type": "bearer"})", unreadable},
        {"not a bearer token", 200, R"({"access_token": "sl.mac", "token_type": "mac"})",
         unreadable},
        {"too many requests", 429,
         R"({"error_summary": "too_many_requests/.", "error": {".tag": "too_many_requests"}})",
         unreadable},
        {"server error", 503, "later", u"HTTP/1.1 503 Service Unavailable"_s},
    };
    // Called once for all cases: since none of them ends in a renewal, the client still needs one
    // at the start of the next.
    lasting();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A busy service is asked again: the answer must meet every try.
        const int tries = c.status == 429 || c.status == 503 ? 4 : 1;
        // The count matches the client's tries exactly. With 429 or 503 it asks four times in all;
        // three faults would let the fourth try succeed, and a fifth would be left over for the
        // next case.
        m_service.failNext(c.status, c.body, u"oauth2/token"_s, {}, "application/json", tries);
        m_service.clearRequests();
        try {
            cloud().listFolder();
            ADD_FAILURE() << "no error";
        } catch (const AccountExpired&) {
            // AccountExpired is an Error too, so it has to be caught first to be told apart. It
            // would send the user to recreate the account file, although the refresh token may
            // still be good.
            ADD_FAILURE() << "the connection has not expired";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), c.message);
            expectNoSecret(error.message());
        }
        // One token request for an answer that cannot be used, four for a busy one, and no folder
        // call after them.
        EXPECT_EQ(paths(m_service.requests()), QList<QByteArray>(tries, TokenPath));
    }
    // Nothing was renewed, so the next call tries again, and this time it works.
    m_service.clearRequests();
    // A failed renewal leaves the refresh token in place, so a passing fault of the token route
    // does not end the run's access.
    EXPECT_TRUE(cloud().listFolder());
    EXPECT_EQ(paths(m_service.requests()), (QList<QByteArray>{TokenPath, "/2/files/list_folder"}));
}

TEST_F(TokenRenewal, AnInvalidTokenIsARefusalAndNoReasonToRenew) {
    lasting();
    ASSERT_TRUE(cloud().listFolder());
    // Revoked while its access token is still current: the service calls that token invalid.
    m_tokens.revoke(RefreshToken);
    writeFile(local(u"a.zip"_s), "archive");
    m_service.clearRequests();
    const RestResponse& refused = cloud().upload(local(u"a.zip"_s), u"/A/a.zip"_s);
    EXPECT_EQ(refused.statusCode(), 401);
    EXPECT_TRUE(refused.rawBytes().contains("invalid_access_token"));
    EXPECT_EQ(paths(m_service.requests()), QList<QByteArray>{"/2/files/upload"});
    // Still the renewal before the first listing; the refused upload added none.
    EXPECT_EQ(refreshes(), 1);
}

TEST_F(TokenRenewal, AnExpiryInTheMiddleOfASessionRenewsOnceAndTheFileArrivesWhole) {
    lasting();
    // 5 * 16384 + 1 = 81921 bytes: the start takes 16384, four appends 16384 each, and a fifth the
    // single byte left.
    const QByteArray content = randomBytes(5 * Chunk + 1);
    writeFile(local(u"s.zip"_s), content);
    // The expiry strikes when the first append arrives, after the start has been accepted with the
    // token then current.
    m_tokens.expireAccessTokensAt(u"files/upload_session/append_v2"_s);
    EXPECT_EQ(cloud().upload(local(u"s.zip"_s), u"/S/s.zip"_s).statusCode(), 200);
    // The refused append must be repeated with the same bytes at the same place; equal content
    // shows that no chunk was lost or stored twice.
    EXPECT_EQ(readFile(stored(u"/S/s.zip"_s)), content);
    EXPECT_EQ(refreshes(), 2);
    const QList<QByteArray> sent = paths(m_service.requests());
    EXPECT_EQ(sent.count(TokenPath), 2);
    // The start carries the first chunk, five appends the rest, one of them sent twice.
    EXPECT_EQ(sent.count("/2/files/upload_session/append_v2"), 6);
}
