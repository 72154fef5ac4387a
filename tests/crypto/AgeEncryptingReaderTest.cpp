#include "kestrova/crypto/AgeEncryptingReader.h"

#include "kestrova/platform/Error.h"

#include "AgeTestFiles.h"
#include "TestFiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::crypto::AgeEncryptingReader;
using kestrova::crypto::AgeFileSecrets;
using kestrova::crypto::ChunkSize;

namespace {

class EncryptingReader : public ::testing::Test {
protected:
    // Each call writes to the same path, so a second call replaces the plaintext that an earlier
    // reader was opened on.
    QString plaintextFile(const QByteArray& bytes) {
        const QString path = m_folder.filePath(u"plain"_s);
        kestrova::testing::writeFile(path, bytes);
        return path;
    }

    // Reads the file in one call and expects the full count; the buffer starts uninitialised, so a
    // short read would leave garbage at its end.
    QByteArray whole(AgeEncryptingReader& reader) {
        QByteArray bytes(reader.size(), Qt::Uninitialized);
        EXPECT_EQ(reader.read(0, bytes.data(), bytes.size()), reader.size());
        return bytes;
    }

    QTemporaryDir m_folder;
    kestrova::crypto::AgeRecipient m_recipient = kestrova::testing::testIdentity().recipient();
};

} // namespace

TEST_F(EncryptingReader, SizeIsHeaderNonceDataAndOneTagPerChunk) {
    for (const qint64 size : {0, 1, 65535, 65536, 65537, 131072, 200000}) {
        AgeEncryptingReader reader(plaintextFile(kestrova::testing::randomBytes(size)),
                                   m_recipient);
        // Rounds up, but an empty plaintext still has one chunk with its tag. 65536 bytes make one
        // chunk and 65537 make two, so that file has 168 + 16 + 65537 + 32 = 65753 bytes.
        const qint64 chunks = std::max<qint64>(1, (size + ChunkSize - 1) / ChunkSize);
        EXPECT_EQ(reader.size(), 168 + 16 + size + 16 * chunks) << size;
        const QByteArray age = whole(reader);
        EXPECT_TRUE(age.startsWith("age-encryption.org/v1\n-> X25519 "));
        // The MAC line takes 48 bytes with its LF, so the LF before it is byte 119.
        EXPECT_EQ(age.indexOf("\n--- "), 168 - 48 - 1) << size;
    }
}

// Any range, in any order, reads the bytes the whole file holds there; the same secrets give the
// same file, so a range sent again is the same range.
TEST_F(EncryptingReader, RangesInAnyOrderMatchTheWholeFile) {
    const QByteArray plaintext = kestrova::testing::randomBytes(3 * ChunkSize + 777);
    const QString path = plaintextFile(plaintext);
    const AgeFileSecrets secrets = AgeFileSecrets::draw();
    AgeEncryptingReader first(path, m_recipient, secrets);
    const QByteArray age = whole(first);
    // A second reader, so that nothing the first one may have kept from its full read can help
    // here.
    AgeEncryptingReader reader(path, m_recipient, secrets);
    // The fixed seed gives the same ranges on each run, so a failure can be replayed.
    QRandomGenerator random(23);
    for (int i = 0; i < 300; ++i) {
        // Offsets reach up to 9 bytes past the end, where the read must return 0.
        const qint64 offset = random.bounded(age.size() + 10);
        // Every third range may be up to three sealed chunks long and so cross several chunk
        // borders; the others have at most 300 bytes and mostly stay within one chunk.
        const qint64 length = random.bounded(i % 3 == 0 ? 3 * 65552 : 300) + 1;
        QByteArray part(length, '\0');
        const qint64 n = reader.read(offset, part.data(), length);
        ASSERT_EQ(n, std::max<qint64>(0, std::min<qint64>(length, age.size() - offset)));
        ASSERT_EQ(part.left(n), age.mid(offset, n)) << offset << " " << length;
    }
    const auto decrypted = kestrova::testing::decryptBytes(age, kestrova::testing::testIdentity());
    EXPECT_FALSE(decrypted.failure);
    EXPECT_EQ(decrypted.plaintext, plaintext);

    AgeEncryptingReader fresh(path, m_recipient);
    EXPECT_NE(whole(fresh), age); // new secrets, another file
}

TEST_F(EncryptingReader, APlaintextThatShrankMakesTheReadFail) {
    const QString path = plaintextFile(kestrova::testing::randomBytes(2 * ChunkSize));
    AgeEncryptingReader reader(path, m_recipient);
    kestrova::testing::writeFile(path, kestrova::testing::randomBytes(ChunkSize / 2));
    QByteArray part(100, '\0');
    EXPECT_EQ(reader.read(0, part.data(), part.size()), 100); // the header needs no plaintext
    // The last 100 bytes belong to the second chunk, whose plaintext started at byte 65536; the
    // file now ends at 32768.
    EXPECT_THROW(reader.read(reader.size() - 100, part.data(), part.size()),
                 kestrova::platform::Error);
}

// A chunk read again, as a retry of its upload does, gives the bytes sent before; when its
// plaintext has changed meanwhile the read fails rather than seal other plaintext with the same
// key and nonce. What is remembered for the check covers only what may still be read again.
TEST_F(EncryptingReader, AChunkReadAgainIsTheSameOrTheReadFails) {
    const QByteArray plaintext = kestrova::testing::randomBytes(4 * ChunkSize);
    const QString path = plaintextFile(plaintext);
    const qint64 sealed = kestrova::crypto::SealedChunkSize;
    AgeEncryptingReader reader(path, m_recipient);
    const QByteArray age = whole(reader);
    const qint64 payload = reader.size() - 4 * sealed; // header and nonce before the chunks
    EXPECT_EQ(reader.rememberedChunks(), 4);
    QByteArray again(sealed, '\0');
    ASSERT_EQ(reader.read(payload, again.data(), sealed), sealed);
    EXPECT_EQ(again, age.mid(payload, sealed));

    // The same size, one byte of the second chunk changed: the first still reads, the second not.
    QByteArray changed = plaintext;
    changed[ChunkSize + 5] = char(changed[ChunkSize + 5] ^ 1);
    kestrova::testing::writeFile(path, changed);
    ASSERT_EQ(reader.read(payload, again.data(), sealed), sealed);
    EXPECT_EQ(again, age.mid(payload, sealed));
    EXPECT_THROW(reader.read(payload + sealed + 10, again.data(), 10), kestrova::platform::Error);

    // Once the bytes before an offset are settled, what they covered is forgotten and never read.
    reader.settle(payload + 2 * sealed + 1);
    EXPECT_EQ(reader.rememberedChunks(), 2);
    EXPECT_THROW(reader.read(payload + sealed, again.data(), 10), kestrova::platform::Error);
    ASSERT_EQ(reader.read(payload + 3 * sealed, again.data(), sealed), sealed);
    EXPECT_EQ(again, age.mid(payload + 3 * sealed, sealed));
}
