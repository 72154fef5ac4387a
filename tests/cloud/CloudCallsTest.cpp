/*
 * Runs a CloudRequests client against a ServiceEmulator and checks both ends: the requests the
 * emulator recorded, and the files that end up in its storage or in the local scratch folder. The
 * CloudCalls fixture builds the client from the emulator's settings and gives it the emulator's
 * token; UploadSessions lowers the size limits so that small files already go up in chunks. A test
 * prepares storage or tells the emulator to fail, page or lose an answer, and does so before the
 * call it concerns. Recorded requests pile up until cleared, so loops that count them clear them
 * first. The metadata check alone needs no emulator.
 */
#include "kestrova/cloud/CloudRequests.h"

#include "kestrova/cloud/ContentHash.h"
#include "kestrova/cloud/DownloadTarget.h"
#include "kestrova/cloud/ProvenDownload.h"
#include "kestrova/cloud/StoredUpload.h"

#include "kestrova/cloud/JsonText.h"
#include "kestrova/platform/Error.h"

#include "ServiceEmulator.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::cloud;
using kestrova::platform::Error;
using kestrova::testing::randomBytes;
using kestrova::testing::readFile;
using kestrova::testing::RecordedRequest;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::writeFile;

namespace {

// The order is fixed: SetUp() builds the client from settings() and authorizes it, and only then
// may a test use cloud(). Files the client reads or writes lie under local(), files the service
// holds under stored().
class CloudCalls : public testing::Test {
protected:
    // Declared before the client, so it is destroyed after it: the client never outlives the
    // service it talks to.
    ServiceEmulator m_service;
    // Optional because the client can only be built in SetUp(): a virtual call from this class's
    // constructor would not reach the settings() of a derived fixture.
    std::optional<CloudRequests> m_requests;

    // What the client is built with; a fixture may change it.
    virtual ServiceSettings settings() const { return m_service.settings(); }

    // Calls settings() through the finished object, so an override in a derived fixture decides
    // how the client is built. A fixture with its own SetUp() must call this one first.
    void SetUp() override {
        m_requests.emplace(settings());
        cloud().authorize(m_service.token());
    }

    // Dereferences without a check, so it may only be called once SetUp() has filled the optional.
    CloudRequests& cloud() { return *m_requests; }

    // Takes a name without a leading slash; an absolute path would be returned as it is, outside
    // the scratch folder.
    QString local(const QString& name) const { return QDir(m_service.scratch()).filePath(name); }
    // Takes a service path with its leading slash, which here also separates it from the storage
    // folder: "/B/b.zip" becomes storage + "/B/b.zip".
    QString stored(const QString& path) const { return m_service.storage() + path; }
    // Unlike stored(), wants no leading slash: mkpath() would take such a name as an absolute path
    // and leave the storage folder.
    void makeFolder(const QString& name) const { QDir(m_service.storage()).mkpath(name); }

    // A listing comes in no promised order: its folders are compared as a set.
    static QStringList sorted(QStringList texts) {
        // The list came by value, so sorting it leaves the caller's listing alone.
        texts.sort();
        return texts;
    }

    // Keeps the order of the listing, so that a test can compare either the order received or,
    // through sorted(), the set. The texts carry their JSON quotes: a folder A is shown as "A"
    // with the quotes included.
    QStringList shownTexts(const FolderListing& listing) const {
        QStringList texts;
        for (const ListedFolder& folder : listing.folders)
            texts << folder.text;
        return texts;
    }
};

// What every one of the calls must show on the wire, and the endpoint that must receive it.
struct WireCase {
    // Names the case in the failure output through SCOPED_TRACE.
    const char* call;
    // Receives the client and the scratch path as arguments, so the lambdas need no capture of the
    // fixture.
    std::function<void(CloudRequests&, const QString& scratch)> send;
    QByteArray path;
    QByteArray contentType;
    // The exact bytes expected; their count is also the expected Content-Length, so an empty body
    // still requires a header of 0.
    QByteArray body;
    QByteArray argument; // "Dropbox-API-Arg"; empty: the header must be absent
    QByteArray host = "rpc";
};

} // namespace

// The cases are steps of one story and depend on their order: the upload stores the archive that
// get_metadata and download then read, and delete_v2 removes its folder at the end. A case moved
// or left out changes what the later ones meet.
TEST_F(CloudCalls, TheCallsOnTheWire) {
    makeFolder(u"MvBcK 1"_s);
    // Sixteen bytes, so the upload must announce a Content-Length of 16. The same file is hashed
    // again to judge the download.
    writeFile(local(u"MvBcK 1.zip"_s), "PK archive bytes");
    const WireCase cases[] = {
        {"list_folder",
         [](CloudRequests& cloud, const QString&) { cloud.listFolder(); },
         "/2/files/list_folder",
         "application/json",
         R"({"path":""})",
         {}},
        {"create_folder_v2",
         [](CloudRequests& cloud, const QString&) { cloud.createFolder(u"MvBcK 2"_s); },
         "/2/files/create_folder_v2",
         "application/json",
         R"({"path":"/MvBcK 2"})",
         {}},
        {"upload",
         [](CloudRequests& cloud, const QString& scratch) {
             cloud.upload(scratch + u"/MvBcK 1.zip"_s, u"/MvBcK 1/MvBcK 1.zip"_s);
         },
         "/2/files/upload", "application/octet-stream", "PK archive bytes",
         R"({"path":"/MvBcK 1/MvBcK 1.zip"})", "content"},
        {"get_metadata",
         [](CloudRequests& cloud, const QString&) {
             const RestResponse& answer = cloud.getMetadata(u"/MvBcK 1/MvBcK 1.zip"_s);
             EXPECT_EQ(answer.statusCode(), 200);
             // Checks a field the service adds itself, which shows that the answer describes a
             // stored file and doesn't merely echo the path sent.
             EXPECT_TRUE(answer.jsonValue()->toObject().contains("server_modified"_L1));
         },
         "/2/files/get_metadata",
         "application/json",
         R"({"path":"/MvBcK 1/MvBcK 1.zip"})",
         {}},
        {"download",
         [](CloudRequests& cloud, const QString& scratch) {
             FileDownloadTarget target(scratch + u"/down.zip"_s);
             // The status is checked first, then finish() gives the hash of what was received.
             // Comparing it with the hash of the local original proves the round trip through
             // upload and download.
             EXPECT_EQ(cloud.download(u"/MvBcK 1/MvBcK 1.zip"_s, target).statusCode(), 200);
             EXPECT_EQ(target.finish(), contentHash(scratch + u"/MvBcK 1.zip"_s));
         },
         "/2/files/download", "application/octet-stream", "", R"({"path":"/MvBcK 1/MvBcK 1.zip"})",
         "content"},
        {"delete_v2",
         [](CloudRequests& cloud, const QString&) { cloud.deletePath(u"/MvBcK 1"_s); },
         "/2/files/delete_v2",
         "application/json",
         R"({"path":"/MvBcK 1"})",
         {}},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.call);
        // Without this the count below would include the requests of the earlier cases.
        m_service.clearRequests();
        c.send(cloud(), m_service.scratch());
        const QList<RecordedRequest> requests = m_service.requests();
        // Reports and goes on instead of using ASSERT_EQ, which would leave the test and skip the
        // remaining cases. The check must also come before first(), which needs a list that isn't
        // empty.
        if (requests.size() != 1) {
            ADD_FAILURE() << requests.size() << " requests sent instead of one";
            continue;
        }
        const RecordedRequest& sent = requests.first();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.host, c.host);
        EXPECT_EQ(sent.path, c.path);
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + m_service.token().toUtf8());
        EXPECT_EQ(sent.header("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
        EXPECT_EQ(sent.header("Accept-Charset"), "UTF-8, *;q=0.8");
        // headerValues() tells an absent header from an empty one, which a single value could not
        // show. For the same reason the headers below are compared as lists: a header sent twice
        // gives two values and fails.
        EXPECT_TRUE(sent.headerValues("Accept-Encoding").isEmpty());
        EXPECT_EQ(sent.headerValues("Content-Type"), QList<QByteArray>{c.contentType});
        // For list_folder the body {"path":""} is 11 bytes long, so the one value must be "11".
        EXPECT_EQ(sent.headerValues("Content-Length"),
                  QList<QByteArray>{QByteArray::number(c.body.size())});
        EXPECT_EQ(sent.body, c.body);
        // An empty argument stands for no header at all, hence an empty list and not a list
        // holding one empty value.
        const QList<QByteArray> argument =
            c.argument.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{c.argument};
        EXPECT_EQ(sent.headerValues("Dropbox-API-Arg"), argument);
    }
    // And the service did what was asked.
    EXPECT_TRUE(QFileInfo(stored(u"/MvBcK 2"_s)).isDir());
    // Deleting the folder took the uploaded archive with it, so nothing is left under that path.
    EXPECT_FALSE(QFileInfo::exists(stored(u"/MvBcK 1"_s)));
    // The answer can still be read from the client after the call that brought it has returned.
    EXPECT_EQ(cloud().rstrspns1().statusCode(), 200);
}

// An empty root is a listing that was read and holds nothing. It must stay distinct from the
// absent value that stands for a listing that could not be read.
TEST_F(CloudCalls, AnEmptyRootListsNothing) {
    const std::optional<FolderListing> listing = cloud().listFolder();
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->folders.isEmpty());
    EXPECT_EQ(listing->entryCount, 0);
}

// The root holds A, c, b.txt and d.zip, so two folders are shown and four entries counted. The
// file inside A belongs to neither number, as the listing doesn't go down into folders.
TEST_F(CloudCalls, AMixedRootListsTheFoldersButCountsEveryEntry) {
    makeFolder(u"A"_s);
    makeFolder(u"c"_s);
    writeFile(stored(u"/b.txt"_s), "b");
    writeFile(stored(u"/d.zip"_s), "d");
    writeFile(stored(u"/A/inner.txt"_s), "not in the root");
    const std::optional<FolderListing> listing = cloud().listFolder();
    ASSERT_TRUE(listing);
    EXPECT_EQ(sorted(shownTexts(*listing)), (QStringList{u"\"A\""_s, u"\"c\""_s}));
    EXPECT_EQ(listing->entryCount, 4);
}

// Four folders and one file at two entries a page give pages of 2, 2 and 1, so three requests are
// expected: one list_folder and two that continue it.
TEST_F(CloudCalls, ALongListingIsReadPageByPage) {
    for (const QString& name : {u"f1"_s, u"f2"_s, u"f3"_s, u"f4"_s})
        makeFolder(name);
    writeFile(stored(u"/file"_s), "x");
    m_service.setListPageSize(2);
    // An order no program would sort into: the pages must be joined in the order received.
    m_service.setListOrder(u"reverse"_s);
    const std::optional<FolderListing> listing = cloud().listFolder();
    ASSERT_TRUE(listing);
    // Compared without sorted() on purpose: here the order itself is being tested.
    EXPECT_EQ(shownTexts(*listing),
              (QStringList{u"\"f4\""_s, u"\"f3\""_s, u"\"f2\""_s, u"\"f1\""_s}));
    // The total runs over all the pages and includes the file, which is not among the folders
    // shown.
    EXPECT_EQ(listing->entryCount, 5);
    const QList<RecordedRequest> requests = m_service.requests();
    ASSERT_EQ(requests.size(), 3);
    // Starts at 1 because request 0 is the list_folder call that opened the listing.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(requests[i].path, "/2/files/list_folder/continue");
        // Only the start of the body is fixed; the cursor's value is the emulator's own choice.
        EXPECT_TRUE(requests[i].body.startsWith("{\"cursor\":\"")) << requests[i].body.data();
        EXPECT_EQ(requests[i].header("Authorization"), requests[0].header("Authorization"));
    }
}

// A listing whose pages never end, each with a new cursor, is followed for so many pages, then
// taken as unreadable.
TEST_F(CloudCalls, AListingOfEndlessPagesStopsAtTheMostPages) {
    makeFolder(u"one"_s);
    m_service.setEndlessListing(true);
    // The fixture's client already exists with its settings, so the lower bound needs a second
    // client, which must be authorized on its own.
    ServiceSettings bounded = settings();
    bounded.largestListingPages = 20;
    CloudRequests requests(bounded);
    requests.authorize(m_service.token());
    EXPECT_FALSE(requests.listFolder());
    // The first list_folder counts as a page too: 1 request plus 19 continuations make the 20
    // allowed.
    EXPECT_EQ(m_service.requests().size(), 20);
    // Pins the default, since the test itself ran with a bound of its own.
    EXPECT_EQ(ServiceSettings().largestListingPages, 1000);
}

// An answer kept in memory larger than the most the program reads is refused, not grown without
// end.
TEST_F(CloudCalls, AnAnswerLargerThanTheMostReadIsRefused) {
    // Enough folders for the listing to grow past the 1000 set as the largest answer below.
    for (int i = 0; i < 20; ++i)
        makeFolder(u"dossier %1"_s.arg(i));
    ServiceSettings bounded = settings();
    bounded.transport.largestAnswer = 1000;
    CloudRequests requests(bounded);
    requests.authorize(m_service.token());
    // Written as try and catch, not EXPECT_THROW, because the wording of the message is checked as
    // well.
    try {
        requests.listFolder();
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(),
                  u"La requête REST a échoué : La réponse du serveur dépasse la taille admise"_s);
    }
    EXPECT_EQ(m_service.requests().size(), 1); // never tried again
    // The default is 64 MiB, that is 67108864, far above the bound used here.
    EXPECT_EQ(ServiceSettings().transport.largestAnswer, 64 * 1024 * 1024);
}

// Covers both kinds of unreadable listing: a 200 whose body doesn't have the expected shape, and a
// refusal such as 401 or 409. Neither throws; both give an absent listing.
TEST_F(CloudCalls, AListingThatCannotBeReadIsAbsent) {
    makeFolder(u"one"_s);
    makeFolder(u"two"_s);
    const struct {
        const char* label;
        int status;
        QByteArray body;
        // Limits the failure to one endpoint. The last case needs this: the first page must arrive
        // and only the continuation fail, which shows that the pages already read are not handed
        // out as a partial listing.
        QString route;
    } cases[] = {
        {"not JSON", 200, "<html>busy</html>", {}},
        {"no has_more", 200, R"({"entries": []})", {}},
        {"an error document",
         409,
         R"({"error_summary": "path/not_found/..", "error": {".tag": "path"}})",
         {}},
        {"a refused token",
         401,
         R"({"error_summary": "expired_access_token/", "error": {".tag": "expired_access_token"}})",
         {}},
        {"a later page lost", 409, R"({"error_summary": "reset/.", "error": {".tag": "reset"}})",
         u"files/list_folder/continue"_s},
    };
    // With two folders and one entry a page, a listing needs a second request; without it the last
    // case would never reach the continue endpoint.
    m_service.setListPageSize(1);
    for (const auto& c : cases) {
        m_service.failNext(c.status, c.body, c.route, {}, "application/json");
        EXPECT_FALSE(cloud().listFolder()) << c.label;
    }
}

// Takes each name through create, list, upload, download and delete, and checks that it comes back
// unchanged from every step that shows it.
TEST_F(CloudCalls, NamesWithQuotesAndAccentsTravelExactly) {
    // Quotes need escaping in JSON, accents lie outside ASCII, braces could be mistaken for
    // placeholders, and the emoji takes two UTF-16 units.
    const QString names[] = {u"Sauvegarde \"du\" lundi"_s, u"été à Zürich"_s,
                             u"accolades {} et 😀"_s};
    writeFile(local(u"archive.zip"_s), "archive bytes");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        m_service.clearRequests();
        EXPECT_EQ(cloud().createFolder(name).statusCode(), 200);
        EXPECT_TRUE(m_service.storedFolderExists(u'/' + name));

        const std::optional<FolderListing> listing = cloud().listFolder();
        // Exactly one folder is expected because each round deletes its own at the end. The check
        // also protects the index 0 used below.
        if (!listing || listing->folders.size() != 1) {
            ADD_FAILURE() << "the listing does not show the one folder";
            continue;
        }
        // A listed folder carries two forms of its name: the text is the JSON form with quotes and
        // escapes, the name is the plain string from which paths are built.
        EXPECT_EQ(listing->folders[0].text, jsonText(name));
        EXPECT_EQ(listing->folders[0].name, name);

        // Later requests use the exact name kept beside the shown text.
        const QString folder = u'/' + listing->folders[0].name;
        EXPECT_EQ(
            cloud().upload(local(u"archive.zip"_s), folder + u'/' + name + u".zip"_s).statusCode(),
            200);
        EXPECT_EQ(m_service.storedText(folder + u'/' + name + u".zip"_s), u"archive bytes"_s);
        const QByteArray argument = m_service.requests().last().header("Dropbox-API-Arg");
        // The argument travels in an HTTP header, so characters outside printable ASCII must have
        // been escaped. A raw UTF-8 byte of "é" fails either way: it is negative where char is
        // signed, and above 0x7E where it is not.
        for (const char byte : argument)
            EXPECT_TRUE(byte >= 0x20 && byte <= 0x7E) << argument.data();

        const QString down = local(u"down.zip"_s);
        // Proven is more than a successful transfer: the bytes received have also been matched
        // against what the service says of the file.
        EXPECT_EQ(downloadProven(cloud(), folder + u'/' + name + u".zip"_s, down),
                  DownloadOutcome::Proven);
        EXPECT_EQ(readFile(down), "archive bytes");
        for (const char byte : m_service.requests().last().header("Dropbox-API-Arg"))
            EXPECT_TRUE(byte >= 0x20 && byte <= 0x7E);

        // Removes the folder together with the archive in it, so that the next round starts from
        // an empty root.
        EXPECT_EQ(cloud().deletePath(folder).statusCode(), 200);
        EXPECT_FALSE(m_service.storedExists(folder));
    }
}

// These statuses come back as ordinary answers for the caller to judge, while a 503 in the next
// test throws. Nothing is raised here for 409 or 401.
TEST_F(CloudCalls, RefusalsFrom300To499PassSilently) {
    makeFolder(u"exists"_s);
    const RestResponse& conflict = cloud().createFolder(u"exists"_s);
    EXPECT_EQ(conflict.statusCode(), 409);
    EXPECT_TRUE(conflict.jsonValue()
                    ->toObject()
                    .value("error_summary"_L1)
                    .toString()
                    .startsWith("path/conflict/folder"_L1));
    // Deleting what doesn't exist is a 409 as well, told from a conflict only by its error
    // document.
    EXPECT_EQ(cloud().deletePath(u"/missing"_s).statusCode(), 409);

    // Replaces the good token for the rest of this test; the next test gets a new fixture and with
    // it a new client.
    cloud().authorize(u"wrong"_s);
    EXPECT_EQ(cloud().createFolder(u"new"_s).statusCode(), 401);
    // The refused call's JSON body stays readable through the client, so a caller can learn why it
    // was refused.
    EXPECT_EQ(cloud()
                  .rstrspns1()
                  .jsonValue()
                  ->toObject()
                  .value("error"_L1)
                  .toObject()
                  .value(".tag"_L1)
                  .toString(),
              "invalid_access_token"_L1);
    EXPECT_FALSE(QFileInfo::exists(stored(u"/new"_s)));
}

// Each case fails one route and calls the method that uses it, so listing, creating, deleting,
// uploading and downloading are all shown to raise the same error.
TEST_F(CloudCalls, AServerErrorRaisesTheStatusLineWithoutTheToken) {
    // The upload case needs a file it can read; otherwise it would raise for the missing file
    // before meeting the 503.
    writeFile(local(u"a.zip"_s), "a");
    const struct {
        QString route;
        std::function<void()> call;
    } cases[] = {
        {u"files/list_folder"_s,
         [this] {
             cloud().listFolder();
         }},
        {u"files/create_folder_v2"_s,
         [this] {
             cloud().createFolder(u"x"_s);
         }},
        {u"files/delete_v2"_s,
         [this] {
             cloud().deletePath(u"/x"_s);
         }},
        {u"files/upload"_s,
         [this] {
             cloud().upload(local(u"a.zip"_s), u"/x/a.zip"_s);
         }},
        {u"files/download"_s,
         [this] {
             FileDownloadTarget target(local(u"x.zip"_s));
             cloud().download(u"/x/a.zip"_s, target);
         }},
    };
    for (const auto& c : cases) {
        // Every try of the busy service's request meets it.
        m_service.failNext(503, "try later", c.route, {}, "text/plain; charset=utf-8", 4);
        try {
            c.call();
            // Reached only if the call returned; the message names the route that raised nothing.
            ADD_FAILURE() << "no error from " << c.route.toStdString();
        } catch (const Error& error) {
            // Comparing the whole message proves that nothing else is in it, neither the token nor
            // the body "try later".
            EXPECT_EQ(error.message(), u"HTTP/1.1 503 Service Unavailable"_s);
        }
    }
}

// The content is 3145745 bytes, and the odd 17 keeps it off any round size. The client's own limit
// lies above that here, so no upload session is opened.
TEST_F(CloudCalls, AFileUpToTheLimitGoesUpInOneRequest) {
    const QByteArray content = randomBytes(3 * 1024 * 1024 + 17);
    writeFile(local(u"big.zip"_s), content);
    const RestResponse& answer = cloud().upload(local(u"big.zip"_s), u"/B/big.zip"_s);
    EXPECT_EQ(answer.statusCode(), 200);
    // The service reports the size it stored, which is then confirmed by reading the stored file
    // itself.
    EXPECT_EQ(answer.jsonValue()->toObject().value("size"_L1).toInteger(), content.size());
    EXPECT_EQ(readFile(stored(u"/B/big.zip"_s)), content);
    const QList<RecordedRequest> requests = m_service.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].headerValues("Content-Length"),
              QList<QByteArray>{QByteArray::number(content.size())});
    EXPECT_EQ(requests[0].bodySize, content.size());
}

// The local file is opened before anything is sent, so a missing one costs no request and leaves
// nothing on the service.
TEST_F(CloudCalls, AnUnreadableFileRaisesBeforeAnyRequest) {
    EXPECT_THROW(cloud().upload(local(u"missing.zip"_s), u"/x/missing.zip"_s), Error);
    EXPECT_TRUE(m_service.requests().isEmpty());
}

// Only the emulator's limit is lowered, not the client's. The client therefore still sends the
// 2048 bytes as a single upload, and the 413 comes back as an answer, like the other refusals
// below 500.
TEST_F(CloudCalls, AnUploadAboveTheServiceLimitIsRefusedSilently) {
    m_service.setSingleUploadLimit(1024);
    writeFile(local(u"a.zip"_s), randomBytes(2048));
    EXPECT_EQ(cloud().upload(local(u"a.zip"_s), u"/x/a.zip"_s).statusCode(), 413);
    EXPECT_FALSE(QFileInfo::exists(stored(u"/x/a.zip"_s)));
}

namespace {

// A client whose single-upload limit is small, so that tests send sessions of a few chunks.
class UploadSessions : public CloudCalls {
protected:
    // 65536 bytes, exactly four chunks. A file above this size goes up as a session.
    static constexpr qint64 Limit = 64 * 1024;
    // 16384 bytes, the most one request of a session may carry.
    static constexpr qint64 Chunk = 16 * 1024;

    // Starts from the emulator's settings and changes the two sizes only, so the addresses still
    // lead to the emulator.
    ServiceSettings settings() const override {
        ServiceSettings settings = m_service.settings();
        settings.singleUploadLimit = Limit;
        settings.uploadChunkSize = Chunk;
        return settings;
    }

    // The base version runs first, since it builds the client from the settings above.
    void SetUp() override {
        CloudCalls::SetUp();
        // The service refuses single requests above it as well.
        m_service.setSingleUploadLimit(Limit);
    }
};

} // namespace

TEST_F(UploadSessions, AFileAboveTheLimitGoesUpInChunks) {
    // The sizes pick the edges. 65537 gives 5 chunks, the last of one byte; 98304 gives exactly 6,
    // with no empty chunk after them; 98311 gives 7, the last of seven bytes.
    for (const qint64 size : {Limit + 1, 6 * Chunk, 6 * Chunk + 7}) {
        SCOPED_TRACE(size);
        m_service.clearRequests();
        const QByteArray content = randomBytes(size);
        writeFile(local(u"s.zip"_s), content);
        // Each size gets a path of its own, because the commit mode "add" checked below is not an
        // overwrite.
        const QString target = u"/S/s%1.zip"_s.arg(size);
        const RestResponse& answer = cloud().upload(local(u"s.zip"_s), target);
        EXPECT_EQ(answer.statusCode(), 200);
        EXPECT_EQ(answer.jsonValue()->toObject().value("size"_L1).toInteger(), size);
        EXPECT_EQ(readFile(stored(target)), content);

        const QList<RecordedRequest> requests = m_service.requests();
        // Rounds up: for 65537 it is (65537 + 16383) / 16384 = 5.
        const qsizetype chunks = qsizetype((size + Chunk - 1) / Chunk);
        // One request more than there are chunks: the start carries the first chunk, and the
        // finish carries none.
        if (requests.size() != chunks + 1) {
            ADD_FAILURE() << requests.size() << " requests sent for " << chunks << " chunks";
            continue;
        }
        EXPECT_EQ(requests.first().path, "/2/files/upload_session/start");
        // The session is left open, as further chunks are to be appended to it.
        EXPECT_EQ(requests.first().header("Dropbox-API-Arg"), R"({"close":false})");
        QByteArray sent;
        for (qsizetype i = 0; i < chunks; ++i) {
            // Chunk 0 travelled in the start request, whose path was checked above.
            if (i > 0) {
                EXPECT_EQ(requests[i].path, "/2/files/upload_session/append_v2");
            }
            EXPECT_LE(requests[i].bodySize, Chunk);
            EXPECT_EQ(requests[i].headerValues("Content-Length"),
                      QList<QByteArray>{QByteArray::number(requests[i].bodySize)});
            sent += requests[i].body;
        }
        // Joining the bodies in the order sent must give back the file, so no chunk was skipped,
        // repeated or swapped.
        EXPECT_EQ(sent, content);
        const RecordedRequest& finish = requests.last();
        EXPECT_EQ(finish.path, "/2/files/upload_session/finish");
        EXPECT_EQ(finish.bodySize, 0);
        const QJsonObject argument =
            QJsonDocument::fromJson(finish.header("Dropbox-API-Arg")).object();
        // The finish names how many bytes the session holds, which by then is the whole file.
        EXPECT_EQ(argument.value("cursor"_L1).toObject().value("offset"_L1).toInteger(), size);
        EXPECT_EQ(argument.value("commit"_L1).toObject().value("path"_L1).toString(), target);
        EXPECT_EQ(argument.value("commit"_L1).toObject().value("mode"_L1).toString(), "add"_L1);
    }
}

// 131072 bytes would take eight chunks, but the first append is refused. So only the start and
// that append are sent, no finish follows, and no file appears.
TEST_F(UploadSessions, ARefusedChunkEndsTheSessionWithThatAnswer) {
    writeFile(local(u"s.zip"_s), randomBytes(Limit * 2));
    // This body names no offset to go on from, unlike the incorrect_offset answer described for
    // the next test, so the session ends here.
    m_service.failNext(
        409,
        R"({"error_summary": "lookup_failed/incorrect_offset/..", "error": {".tag": "lookup_failed"}})",
        u"files/upload_session/append_v2"_s, {}, "application/json");
    EXPECT_EQ(cloud().upload(local(u"s.zip"_s), u"/S/s.zip"_s).statusCode(), 409);
    const QList<RecordedRequest> requests = m_service.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.last().path, "/2/files/upload_session/append_v2");
    EXPECT_FALSE(QFileInfo::exists(stored(u"/S/s.zip"_s)));
}

// An answer lost on the way is a dropped connection: the request goes again. A chunk the service
// had already taken is then answered incorrect_offset, naming the offset past it, and the session
// goes on; a single upload sent again meets the same content and is no conflict.
TEST_F(UploadSessions, ARequestWhoseAnswerWasLostIsSentAgainAndTheFileArrivesWhole) {
    // 65539 bytes, three above the limit, so this file goes up as a session of five chunks: one in
    // the start and four appended.
    const QByteArray content = randomBytes(4 * Chunk + 3);
    writeFile(local(u"s.zip"_s), content);
    writeFile(local(u"small.zip"_s), "small");
    const struct {
        QString route;
        QString file;
        QByteArray stored;
        qsizetype sent; // requests of the route: the one whose answer was lost, and once more
    } cases[] = {
        {u"files/upload_session/append_v2"_s, u"s.zip"_s, content, content.size() / Chunk + 1},
        // Sent again, the finish finds its session closed: what the service holds is asked for.
        {u"files/upload_session/finish"_s, u"s.zip"_s, content, 2},
        {u"files/upload"_s, u"small.zip"_s, "small", 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        m_service.clearRequests();
        // Must be set before the upload. The emulator carries out the request and only its answer
        // is lost, so the second try meets a service that has already acted.
        m_service.loseNextAnswer(c.route);
        // The number gives each case its own target, such as /L/1-s.zip, so that a file stored by
        // an earlier case can't conflict with it.
        const QString target = u"/L/%1-"_s.arg(++n) + c.file;
        const RestResponse& answer = cloud().upload(local(c.file), target);
        EXPECT_EQ(answer.statusCode(), 200);
        // However the upload got there, the answer handed back must describe the content that was
        // sent, and not the error met on the second try.
        EXPECT_TRUE(storedAsSent(answer, cloud().sentContentHash()));
        EXPECT_EQ(readFile(stored(target)), c.stored);
        QList<QByteArray> paths;
        for (const RecordedRequest& request : m_service.requests())
            paths << request.path;
        // Whole paths are counted, so /2/files/upload doesn't also count the upload_session
        // requests.
        EXPECT_EQ(paths.count("/2/" + c.route.toLatin1()), c.sent);
    }
}

TEST_F(CloudCalls, AFileIsStreamedToDiskAndProvenByItsMetadata) {
    // 5242891 bytes make two blocks of the service's content hash, which works in blocks of 4 MiB:
    // a full one and one of 1048587 bytes.
    const QByteArray archive = randomBytes(5 * 1024 * 1024 + 11); // past one hash block
    writeFile(stored(u"/MvBcK 7/MvBcK 7.zip"_s), archive);
    const QString file = local(u"MvBcK 7.zip"_s);
    EXPECT_EQ(downloadProven(cloud(), u"/MvBcK 7/MvBcK 7.zip"_s, file), DownloadOutcome::Proven);
    // The body went to the file as it arrived and was not also kept in memory.
    EXPECT_TRUE(cloud().rstrspns3().rawBytes().isEmpty());
    EXPECT_EQ(readFile(file), archive);
}

// The service's refusal is told apart, and its error document never lands in the file.
TEST_F(CloudCalls, AMissingFileOrAFolderIsNoDownload) {
    makeFolder(u"F/inner"_s);
    // All three are answered 409, so the outcome has to come from the error document and not from
    // the status. A missing parent folder counts as a missing file; a path that is a folder is a
    // refusal of another kind.
    const struct {
        QString path;
        DownloadOutcome outcome;
    } cases[] = {
        {u"/F/missing.zip"_s, DownloadOutcome::Missing},
        {u"/G/missing.zip"_s, DownloadOutcome::Missing},
        {u"/F/inner"_s, DownloadOutcome::Refused},
    };
    for (const auto& c : cases) {
        const QString file = local(u"down.zip"_s);
        EXPECT_EQ(downloadProven(cloud(), c.path, file), c.outcome) << c.path.toStdString();
        EXPECT_EQ(cloud().rstrspns3().statusCode(), 409);
        // The error document has a body too, and it must not be taken for the content of the file.
        EXPECT_TRUE(readFile(file).isEmpty());
    }
}

// What the metadata says is checked on its own: the size and the hash must both agree.
TEST(DownloadMetadata, DescribesOnlyTheBytesOfItsSizeAndHash) {
    // Sixty-four characters, the length of a SHA-256 written in hexadecimal.
    const QString hash = u"ab"_s.repeated(32);
    const struct {
        const char* what;
        QByteArray metadata;
        bool describes;
    } cases[] = {
        {"both agree", R"({"size": 12, "content_hash": ")" + hash.toLatin1() + "\"}", true},
        {"another size", R"({"size": 13, "content_hash": ")" + hash.toLatin1() + "\"}", false},
        {"another hash", R"({"size": 12, "content_hash": ")" + QByteArray(64, 'c') + "\"}", false},
        {"no hash", R"({"size": 12})", false},
        {"no size", R"({"content_hash": ")" + hash.toLatin1() + "\"}", false},
        {"a size as text", R"({"size": "12", "content_hash": ")" + hash.toLatin1() + "\"}", false},
        {"no metadata", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(metadataDescribes(c.metadata, 12, hash), c.describes) << c.what;
}

// The target file is opened before the request is sent, and its missing parent folders are not
// created. The stored file exists, so only the local path can be the cause.
TEST_F(CloudCalls, ADownloadTargetThatCannotBeCreatedRaisesBeforeAnyRequest) {
    writeFile(stored(u"/B/b.zip"_s), "b");
    EXPECT_THROW(downloadProven(cloud(), u"/B/b.zip"_s, local(u"no/such/folder/b.zip"_s)), Error);
    EXPECT_TRUE(m_service.requests().isEmpty());
}
