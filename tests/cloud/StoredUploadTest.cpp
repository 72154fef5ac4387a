#include "kestrova/cloud/StoredUpload.h"

#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/ContentHash.h"

#include "ServiceEmulator.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::cloud;
using kestrova::testing::randomBytes;
using kestrova::testing::readFile;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::writeFile;

namespace {

// A client and a service whose single-upload limit is small, so that sessions stay small.
class StoredUpload : public testing::Test {
protected:
    static constexpr qint64 Limit = 64 * 1024;
    static constexpr qint64 Chunk = 16 * 1024;

    ServiceEmulator m_service;
    std::optional<CloudRequests> m_requests;

    void SetUp() override {
        ServiceSettings settings = m_service.settings();
        settings.singleUploadLimit = Limit;
        settings.uploadChunkSize = Chunk;
        m_requests.emplace(settings);
        m_requests->authorize(m_service.token());
        m_service.setSingleUploadLimit(Limit);
    }

    QString local(qint64 size) const {
        const QString path = QDir(m_service.scratch()).filePath(u"f%1.zip"_s.arg(size));
        writeFile(path, randomBytes(size));
        return path;
    }

    // Uploads the file and judges the answer against what was sent.
    bool uploadedAsSent(const QString& file, const QString& target) {
        const RestResponse& answer = m_requests->upload(file, target);
        return storedAsSent(answer, m_requests->sentContentHash());
    }

    // The metadata the service answers for a file, with the content hash taken out or changed.
    QByteArray metadataWith(const QJsonValue& hash) const {
        QJsonObject metadata{{u"name"_s, u"a.zip"_s}, {u"size"_s, 1000}};
        if (!hash.isUndefined())
            metadata.insert(u"content_hash"_s, hash);
        return QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    }
};

} // namespace

// The service answers with the hash of what it kept: the local file's when it kept it whole, not
// when it changed a byte on the way (a silent corruption).
TEST_F(StoredUpload, OnlyAnUploadKeptWholeIsProven) {
    const struct {
        qint64 size;
        bool corrupted;
    } cases[] = {
        // Empty, below the limit, at it: one request; above it: a session.
        {0, false},         {1000, false},          {Limit, false},
        {Limit + 1, false}, {5 * Chunk + 7, false}, {0, true},
        {1000, true},       {5 * Chunk + 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.corrupted ? " corrupted" : " whole"));
        const QString file = local(c.size);
        const QString target = u"/B/f%1%2.zip"_s.arg(c.size).arg(c.corrupted);
        if (c.corrupted)
            m_service.corruptNextUpload();
        m_service.clearRequests();
        const RestResponse& answer = m_requests->upload(file, target);
        EXPECT_EQ(answer.statusCode(), 200);
        EXPECT_EQ(m_service.requests().last().path,
                  c.size > Limit ? "/2/files/upload_session/finish" : "/2/files/upload");
        const QString kept = m_service.storage() + target;
        EXPECT_EQ(readFile(kept) == readFile(file), !c.corrupted);
        EXPECT_EQ(answer.jsonValue()->toObject().value("content_hash"_L1).toString(),
                  contentHash(kept));

        // Hashed as it was sent, each byte once.
        EXPECT_EQ(m_requests->sentContentHash(), contentHash(file));
        EXPECT_EQ(storedAsSent(answer, m_requests->sentContentHash()), !c.corrupted);
    }
}

TEST_F(StoredUpload, AnAnswerThatProvesNothingIsAFailure) {
    const QString file = local(1000);
    const QString other = local(999);
    const struct {
        const char* label;
        int status;
        QByteArray body;
    } cases[] = {
        {"no content_hash", 200, metadataWith(QJsonValue::Undefined)},
        {"an empty content_hash", 200, metadataWith(u""_s)},
        {"a content_hash that is not text", 200, metadataWith(42)},
        {"another file's content_hash", 200, metadataWith(contentHash(other))},
        {"a body that is not JSON", 200, "<html>stored</html>"},
        {"an empty body", 200, ""},
        {"a refusal that carries the hash", 409, metadataWith(contentHash(file))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        m_service.failNext(c.status, c.body, u"files/upload"_s, {}, "application/json");
        const RestResponse& answer = m_requests->upload(file, u"/D/a.zip"_s);
        EXPECT_EQ(answer.statusCode(), c.status);
        EXPECT_FALSE(storedAsSent(answer, m_requests->sentContentHash()));
    }
    // The same fake answer with the right hash passes: the cases above fail for their flaw alone.
    m_service.failNext(200, metadataWith(contentHash(file)), u"files/upload"_s, {},
                       "application/json");
    EXPECT_TRUE(uploadedAsSent(file, u"/D/a.zip"_s));
}

TEST_F(StoredUpload, OnlyTheChosenUploadIsCorrupted) {
    // As an online backup sends them: the archive, then its sidecar, each above the limit.
    m_service.corruptNextUpload(u".ZIP.INI"_s, u"files/upload_session/finish"_s);
    const QString archive = local(Limit + 5);
    EXPECT_TRUE(uploadedAsSent(archive, u"/E/e.zip"_s));
    // Same name, but a single request: not the route chosen.
    const QString small = local(100);
    EXPECT_TRUE(uploadedAsSent(small, u"/E/small.zip.ini"_s));
    const QString sidecar = local(Limit + 9);
    EXPECT_FALSE(uploadedAsSent(sidecar, u"/E/e.zip.ini"_s));
    // Once only.
    EXPECT_TRUE(uploadedAsSent(sidecar, u"/E/f.zip.ini"_s));
}
