#include "kestrova/cloud/CloudRequests.h"

#include "kestrova/cloud/EncryptedUpload.h"
#include "kestrova/cloud/ProvenDownload.h"
#include "kestrova/cloud/StoredUpload.h"
#include "kestrova/platform/Error.h"

#include "ServiceEmulator.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace kestrova::cloud;
using kestrova::platform::Error;
using kestrova::testing::randomBytes;
using kestrova::testing::readFile;
using kestrova::testing::RecordedRequest;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::writeFile;
using Part = ServiceEmulator::Part;

namespace {

// A client whose transfers break on purpose: a short response time-out so that stalls are
// found in a second, and a small single-upload limit so that sessions have a few chunks.
class ResumedTransfers : public testing::Test {
protected:
    static constexpr qint64 Limit = 256 * 1024;
    static constexpr qint64 Chunk = 64 * 1024;

    ServiceEmulator m_service;
    std::optional<CloudRequests> m_requests;

    void SetUp() override {
        ServiceSettings settings = m_service.settings();
        settings.transport.responseTimeout = 1000ms;
        settings.singleUploadLimit = Limit;
        settings.uploadChunkSize = Chunk;
        m_requests.emplace(settings);
        m_requests->authorize(m_service.token());
        m_service.setSingleUploadLimit(Limit);
    }

    CloudRequests& cloud() { return *m_requests; }
    QString local(const QString& name) const { return QDir(m_service.scratch()).filePath(name); }
    QString stored(const QString& path) const { return m_service.storage() + path; }

    // The requests of route received so far.
    QList<RecordedRequest> requestsOf(const QByteArray& route) {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : m_service.requests()) {
            if (request.path == "/2/files/" + route)
                found.append(request);
        }
        return found;
    }

    // Uploads content as path and tells whether the service proved it stored what was sent.
    bool uploadedWhole(const QByteArray& content, const QString& path) {
        writeFile(local(u"up.bin"_s), content);
        const RestResponse& answer = cloud().upload(local(u"up.bin"_s), path);
        return storedAsSent(answer, cloud().sentContentHash()) && readFile(stored(path)) == content;
    }
};

struct DownloadCase {
    const char* what;
    std::function<void(ServiceEmulator&, qint64 size)> fault;
    QList<QByteArray> ranges; // the Range header of each request, in order ("" for none)
};

} // namespace

// A transfer that breaks part-way goes on from the bytes on disk; an answer that is not the rest
// of the file starts it again from its first byte. Either way the file comes down whole.
TEST_F(ResumedTransfers, ADownloadThatBreaksGoesOnFromWhereItStopped) {
    constexpr qint64 Half = 3 * 1024 * 1024 / 2;
    const QByteArray half = "bytes=" + QByteArray::number(Half) + '-';
    const QByteArray content = randomBytes(2 * Half);
    writeFile(stored(u"/B/b.zip"_s), content);
    const QByteArray route = "download";
    const DownloadCase cases[] = {
        {"cut half-way",
         [](ServiceEmulator& s, qint64) { s.cutNext(u"files/download"_s, Part::Answer, Half); },
         {"", half}},
        {"stalled half-way",
         [](ServiceEmulator& s, qint64) { s.cutNext(u"files/download"_s, Part::Answer, Half, 20); },
         {"", half}},
        {"cut, then the range answered with the whole file",
         [](ServiceEmulator& s, qint64) {
             s.cutNext(u"files/download"_s, Part::Answer, Half);
             s.answerWholeNext();
         },
         {"", half}},
        {"cut, then the range refused with 416",
         [](ServiceEmulator& s, qint64 size) {
             s.cutNext(u"files/download"_s, Part::Answer, Half);
             s.failNext(416, {}, u"files/download"_s,
                        {{u"Content-Range"_s, u"bytes */%1"_s.arg(size)}});
         },
         {"", half, ""}},
        {"cut, then a range that starts elsewhere",
         [](ServiceEmulator& s, qint64 size) {
             s.cutNext(u"files/download"_s, Part::Answer, Half);
             s.failNext(206, "0123456789", u"files/download"_s,
                        {{u"Content-Range"_s, u"bytes 0-9/%1"_s.arg(size)}},
                        "application/octet-stream");
         },
         {"", half, ""}},
        {"cut three times",
         [](ServiceEmulator& s, qint64) {
             s.cutNext(u"files/download"_s, Part::Answer, 1000, 0, 3);
         },
         {"", "bytes=1000-", "bytes=2000-", "bytes=3000-"}},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_service.clearRequests();
        c.fault(m_service, content.size());
        const QString file = local(u"b.zip"_s);
        EXPECT_EQ(downloadProven(cloud(), u"/B/b.zip"_s, file), DownloadOutcome::Proven);
        EXPECT_EQ(readFile(file), content);
        QList<QByteArray> ranges;
        for (const RecordedRequest& request : requestsOf(route))
            ranges.append(request.header("Range"));
        EXPECT_EQ(ranges, c.ranges);
    }
}

TEST_F(ResumedTransfers, ADownloadThatBreaksAtEveryTryFailsAfterFourTries) {
    writeFile(stored(u"/B/b.zip"_s), randomBytes(100000));
    m_service.cutNext(u"files/download"_s, Part::Answer, 1000, 0, 4);
    try {
        downloadProven(cloud(), u"/B/b.zip"_s, local(u"b.zip"_s));
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), u"La requête REST a échoué : La connexion avec le serveur a "
                                   u"été interrompue anormalement"_s);
    }
    EXPECT_EQ(requestsOf("download").size(), 4);
}

// The bytes must be the file the metadata describes: one byte changed on the way is no download.
TEST_F(ResumedTransfers, ADownloadWhoseBytesDoNotMatchItsContentHashIsUnproven) {
    writeFile(stored(u"/B/b.zip"_s), randomBytes(100000));
    m_service.garbleNextDownload();
    EXPECT_EQ(downloadProven(cloud(), u"/B/b.zip"_s, local(u"b.zip"_s)), DownloadOutcome::Unproven);
    // A resumed transfer is proven as a whole: a garbled first part fails it as well.
    m_service.clearRequests();
    m_service.cutNext(u"files/download"_s, Part::Answer, 60000);
    m_service.garbleNextDownload();
    EXPECT_EQ(downloadProven(cloud(), u"/B/b.zip"_s, local(u"b.zip"_s)), DownloadOutcome::Unproven);
    EXPECT_EQ(requestsOf("download").size(), 2);
}

// An upload cut on its way, or stalled, goes again: a single request whole, a session's chunk at
// its offset. The service ends up with the file byte for byte, proven by its content hash.
TEST_F(ResumedTransfers, AnUploadThatBreaksIsSentAgainAndStoredByteForByte) {
    const struct {
        const char* what;
        qint64 size;
        QString route;
        double stall;
    } cases[] = {
        {"a single request cut", Limit - 5, u"files/upload"_s, 0},
        {"a single request stalled", Limit - 5, u"files/upload"_s, 20},
        {"a session's first chunk cut", Limit + 5, u"files/upload_session/start"_s, 0},
        {"a session's chunk cut", 5 * Chunk + 5, u"files/upload_session/append_v2"_s, 0},
        {"a session's chunk stalled", 5 * Chunk + 5, u"files/upload_session/append_v2"_s, 20},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_service.clearRequests();
        m_service.cutNext(c.route, Part::Body, Chunk / 2, c.stall);
        const QString path = u"/U/u%1.zip"_s.arg(++n);
        EXPECT_TRUE(uploadedWhole(randomBytes(c.size), path));
        const QList<RecordedRequest> tries = requestsOf(c.route.mid(6).toLatin1());
        if (tries.size() < 2) {
            ADD_FAILURE() << "not sent again";
            continue;
        }
        // The try that broke and the one after it: the same request, the same offset.
        EXPECT_EQ(tries[0].bodySize, Chunk / 2);
        EXPECT_EQ(tries[0].header("Dropbox-API-Arg"), tries[1].header("Dropbox-API-Arg"));
        EXPECT_EQ(tries[1].bodySize, c.route == u"files/upload"_s ? c.size : Chunk);
    }
}

// An incorrect_offset answer names the offset the service holds: the session goes on from there,
// behind the chunk (a chunk lost) or past it (an answer lost).
TEST_F(ResumedTransfers, ASessionGoesOnFromTheOffsetTheServiceNames) {
    const QByteArray refusal =
        R"({"error_summary": "lookup_failed/incorrect_offset/..", "error": {".tag": )"
        R"("lookup_failed", "lookup_failed": {".tag": "incorrect_offset", "correct_offset": 0}}})";
    // Said of the second chunk: the service would hold nothing, which is not so; its own answer to
    // the chunk sent again from 0 then names where it truly stands.
    m_service.failNext(409, refusal, u"files/upload_session/append_v2"_s, {}, "application/json");
    EXPECT_TRUE(uploadedWhole(randomBytes(4 * Chunk + 1), u"/S/s.zip"_s));
    QList<qint64> offsets;
    for (const RecordedRequest& request : requestsOf("upload_session/append_v2"))
        offsets.append(QJsonDocument::fromJson(request.header("Dropbox-API-Arg"))
                           .object()
                           .value("cursor"_L1)
                           .toObject()
                           .value("offset"_L1)
                           .toInteger());
    EXPECT_EQ(offsets, (QList<qint64>{Chunk, 0, Chunk, 2 * Chunk, 3 * Chunk, 4 * Chunk}));
}

// An encrypted upload that breaks is sent again from the file: when the file changed in between,
// the same key and nonce would seal other plaintext. The upload fails instead, and nothing is
// stored.
TEST_F(ResumedTransfers, AnEncryptedUploadWhoseFileChangedBeforeItsRetryFails) {
    const auto identity = kestrova::crypto::AgeIdentity::generate();
    const QByteArray plaintext = randomBytes(3 * Chunk);
    writeFile(local(u"plain.bin"_s), plaintext);
    EncryptedUploadSource encrypted(local(u"plain.bin"_s), identity.recipient());
    ASSERT_LT(encrypted.size(), Limit); // one request, sent again whole
    m_service.cutNext(u"files/upload"_s, Part::Body, 2 * Chunk);
    // The file changes once the first try has read past its first chunk, whatever libcurl's
    // progress reports say by then, so the retry reads that chunk again from the changed file.
    struct ChangingSource final : UploadSource {
        UploadSource& inner;
        std::function<void()> change;
        ChangingSource(UploadSource& inner, std::function<void()> change)
            : inner(inner), change(std::move(change)) {}
        qint64 size() const override { return inner.size(); }
        qint64 read(qint64 offset, char* buffer, qint64 length) override {
            const qint64 n = inner.read(offset, buffer, length);
            if (change && offset + n > Chunk)
                std::exchange(change, {})();
            return n;
        }
        void settle(qint64 offset) override { inner.settle(offset); }
    };
    bool changed = false;
    ChangingSource source(encrypted, [&] {
        QByteArray other = plaintext;
        other[10] = char(other[10] ^ 1);
        writeFile(local(u"plain.bin"_s), other);
        changed = true;
    });
    EXPECT_THROW(cloud().upload(source, u"/E/e.zip.age"_s), Error);
    EXPECT_TRUE(changed);
    for (const RecordedRequest& request : requestsOf("upload"))
        EXPECT_LT(request.bodySize, source.size());
    EXPECT_FALSE(QFileInfo::exists(stored(u"/E/e.zip.age"_s)));
}
