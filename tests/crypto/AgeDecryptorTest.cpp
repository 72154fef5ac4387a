/*
 * Checks how the decryptor refuses damaged or foreign age files and how much plaintext it lets out
 * before it does. The fixture encrypts random bytes to the shared test identity; the tests then
 * change, cut or extend a copy of that file and compare the failure kind and the released
 * plaintext. Three tests work in memory through decryptBytes, and the last goes through files on
 * disk. Offsets in the tables rest on a header of 168 bytes, which holds for a single X25519
 * stanza.
 */
#include "kestrova/crypto/AgeDecryptor.h"

#include "kestrova/crypto/AgeStream.h"
#include "kestrova/platform/Error.h"

#include "AgeTestFiles.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::crypto::AgeFailure;
using kestrova::crypto::AgeIdentity;
using kestrova::crypto::ChunkSize;
using kestrova::testing::decryptBytes;
using kestrova::testing::testIdentity;

namespace {

// The nonce ends at byte 184, where the first sealed chunk starts.
constexpr qsizetype Payload = 168 + 16; // header and nonce
// A full chunk as it lies in the file: its ciphertext and a 16-byte tag.
constexpr qsizetype Sealed = ChunkSize + 16;

class Decryptor : public ::testing::Test {
protected:
    // Two full chunks and a short final one of 1000 bytes, so a failure can fall before, between
    // or after released chunks. In the file the final chunk takes 1016 bytes with its tag.
    QByteArray m_plaintext = kestrova::testing::randomBytes(2 * ChunkSize + 1000);
    // Initialised from m_plaintext, so it must stay declared after it.
    QByteArray m_age = kestrova::testing::encryptBytes(m_plaintext, testIdentity().recipient());
};

} // namespace

TEST_F(Decryptor, AnotherKeyIsNoMatchAndReleasesNothing) {
    const auto result = decryptBytes(m_age, AgeIdentity::generate());
    // The failure is an optional: a decryption that succeeds holds none and compares unequal here.
    EXPECT_EQ(result.failure, AgeFailure::NoMatch);
    EXPECT_TRUE(result.plaintext.isEmpty());
}

// One byte changed: where it lies says which check refuses the file, and plaintext comes out
// only from the chunks before it.
TEST_F(Decryptor, AnAlteredByteIsRefusedWhereverItLies) {
    // In the header, the share fills bytes 32 to 74, the body 76 to 118 and the MAC 124 to 166. A
    // damaged stanza gives NoMatch rather than Hmac, because the MAC key derives from the file
    // key, which has to be unwrapped first. The offset Payload + 2 * Sealed - 1 is the last byte
    // of the second tag, so just the first chunk comes out.
    const struct {
        const char* label;
        qsizetype offset;
        AgeFailure failure;
        qsizetype released;
    } cases[] = {
        {"version line", 3, AgeFailure::Header, 0},
        {"stanza type", 4 + 22, AgeFailure::NoMatch, 0}, // "X25519" becomes another type
        {"stanza share", 40, AgeFailure::NoMatch, 0},
        {"stanza body", 90, AgeFailure::NoMatch, 0},
        {"MAC", 140, AgeFailure::Hmac, 0},
        {"nonce", 170, AgeFailure::Payload, 0},
        {"first chunk", Payload + 10, AgeFailure::Payload, 0},
        {"second chunk's tag", Payload + 2 * Sealed - 1, AgeFailure::Payload, ChunkSize},
        {"final chunk", m_age.size() - 500, AgeFailure::Payload, 2 * ChunkSize},
        {"last byte", m_age.size() - 1, AgeFailure::Payload, 2 * ChunkSize},
    };
    for (const auto& c : cases) {
        QByteArray altered = m_age;
        // In the header a character becomes another of the base64 alphabet, so the text keeps
        // its form and only the value changes.
        if (c.offset < 168)
            altered[c.offset] = altered[c.offset] == 'A' ? 'B' : 'A';
        else
            altered[c.offset] = char(altered[c.offset] ^ 0x01);
        const auto result = decryptBytes(altered, testIdentity());
        EXPECT_EQ(result.failure, c.failure) << c.label;
        // Comparing with a prefix of the original also proves that the chunks released before the
        // failure are right, not merely of the right length.
        EXPECT_EQ(result.plaintext, m_plaintext.left(c.released)) << c.label;
    }
}

// A cut inside the nonce still counts as a Header failure; from byte 184 on the kind is Payload.
// With the final chunk lost, the file ends on an intact chunk, which is refused because it was not
// sealed as the last one. Appended bytes join the short final chunk, so its tag no longer fits.
TEST_F(Decryptor, AFileCutShortOrFollowedByBytesIsRefused) {
    const struct {
        const char* label;
        QByteArray age;
        AgeFailure failure;
    } cases[] = {
        {"empty", {}, AgeFailure::Header},
        {"half the header", m_age.left(100), AgeFailure::Header},
        {"header without its last LF", m_age.left(167), AgeFailure::Header},
        {"no nonce", m_age.left(168), AgeFailure::Header},
        {"short nonce", m_age.left(180), AgeFailure::Header},
        {"no chunk", m_age.left(Payload), AgeFailure::Payload},
        {"final chunk lost", m_age.left(Payload + 2 * Sealed), AgeFailure::Payload},
        {"final chunk cut", m_age.left(m_age.size() - 1), AgeFailure::Payload},
        {"a tag's length left", m_age.left(Payload + 2 * Sealed + 16), AgeFailure::Payload},
        {"one byte appended", m_age + 'x', AgeFailure::Payload},
        {"a tag appended", m_age + QByteArray(16, '\0'), AgeFailure::Payload},
        {"a copy appended", m_age + m_age, AgeFailure::Payload},
    };
    for (const auto& c : cases) {
        const auto result = decryptBytes(c.age, testIdentity());
        EXPECT_EQ(result.failure, c.failure) << c.label;
        // The final chunk's 1000 bytes must never come out, since in these cases that chunk is
        // missing, cut or extended.
        EXPECT_LE(result.plaintext.size(), 2 * ChunkSize) << c.label;
    }
}

TEST_F(Decryptor, AFileDecryptsIntoAFileAndAFailureLeavesNone) {
    QTemporaryDir folder;
    const QString age = folder.filePath(u"b.zip.age"_s);
    const QString plain = folder.filePath(u"b.zip"_s);
    kestrova::testing::writeFile(age, m_age);
    kestrova::crypto::decryptAgeFile(age, plain, testIdentity());
    EXPECT_EQ(kestrova::testing::readFile(plain), m_plaintext);

    // The good output of the first call is still at the plain path, so the check below also covers
    // a file that was there before the failed call.
    kestrova::testing::writeFile(age, m_age.left(m_age.size() - 1));
    try {
        kestrova::crypto::decryptAgeFile(age, plain, testIdentity());
        ADD_FAILURE() << "a cut file decrypted";
    } catch (const kestrova::crypto::AgeDecryptionError& error) {
        EXPECT_EQ(error.failure(), AgeFailure::Payload);
    }
    EXPECT_FALSE(QFile::exists(plain));
    EXPECT_THROW(
        kestrova::crypto::decryptAgeFile(folder.filePath(u"absent.age"_s), plain, testIdentity()),
        kestrova::platform::Error);
}
