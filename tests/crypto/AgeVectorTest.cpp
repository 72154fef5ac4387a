// The public test vectors of the age format that apply to a decryptor of binary files with X25519
// identities: each succeeds or fails with the kind it names, and what it releases has the
// vector's SHA-256.

#include "kestrova/crypto/AgeDecryptor.h"

#include "AgeTestFiles.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>

#include <zlib.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::crypto::AgeFailure;
using kestrova::crypto::AgeIdentity;

namespace {

// One vector file, split into its header fields and the age file that follows them.
struct Vector {
    // Empty when the vector must decrypt, so it compares directly with the failure that
    // decryptBytes reports.
    std::optional<AgeFailure> expected;
    QByteArray payloadHash; // hex; empty when the vector gives none
    std::vector<std::string> identities;
    QByteArray age;
};

// Unpacks a zlib stream of unknown length in blocks of 64 KiB: 70000 bytes come out as 65536 and
// then 4464. Input that is cut short or damaged ends the loop with another status than
// Z_STREAM_END, which fails the test.
QByteArray inflated(const QByteArray& compressed) {
    // The zeroed fields make zlib use its own allocator and tell inflateInit that there is no
    // input yet.
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    QByteArray out;
    char block[65536];
    // The cast is there for zlib's non-const pointer; inflate does not write to its input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(block, qsizetype(sizeof block - stream.avail_out));
    }
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

std::optional<AgeFailure> expectation(const QByteArray& value) {
    if (value == "success")
        return std::nullopt;
    if (value == "no match")
        return AgeFailure::NoMatch;
    if (value == "HMAC failure")
        return AgeFailure::Hmac;
    if (value == "header failure")
        return AgeFailure::Header;
    // A value that is none of the known ones fails the test here, so a new kind in the vectors
    // cannot pass unnoticed.
    EXPECT_EQ(value, "payload failure");
    return AgeFailure::Payload;
}

Vector readVector(const QString& name) {
    const QByteArray bytes =
        kestrova::testing::readFile(QStringLiteral(KESTROVA_AGE_VECTORS) + u'/' + name);
    // The first empty line ends the header. The body is binary and may hold the same two bytes
    // again, so later matches do not count.
    const qsizetype split = bytes.indexOf("\n\n");
    EXPECT_GE(split, 0);
    Vector vector;
    bool compressed = false;
    for (const QByteArray& line : bytes.left(split).split('\n')) {
        // "expect: success" gives the key "expect" and the value "success". Keys not named below
        // are skipped, and identity may occur more than once.
        const qsizetype colon = line.indexOf(": ");
        const QByteArray key = line.left(colon);
        const QByteArray value = line.mid(colon + 2);
        if (key == "expect")
            vector.expected = expectation(value);
        else if (key == "payload")
            vector.payloadHash = value;
        else if (key == "identity")
            vector.identities.push_back(value.toStdString());
        else if (key == "compressed")
            compressed = value == "zlib";
    }
    vector.age = bytes.mid(split + 2);
    // Done after the loop, because the line that announces compression can stand anywhere in the
    // header.
    if (compressed)
        vector.age = inflated(vector.age);
    return vector;
}

// Sorted by name, so the tests run in a stable order. A folder that is absent gives an empty list
// and no error here; the count in AllSixtyEightAreThere catches that.
std::vector<std::string> vectorNames() {
    std::vector<std::string> names;
    for (const QString& name :
         QDir(QStringLiteral(KESTROVA_AGE_VECTORS)).entryList(QDir::Files, QDir::Name))
        if (name != "README.md"_L1)
            names.push_back(name.toStdString());
    return names;
}

class AgeVector : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(AgeVector, DecryptsOrFailsAsTheVectorSays) {
    const Vector vector = readVector(QString::fromStdString(GetParam()));
    // The decryptor takes one X25519 identity: the vector's, or a stranger when it names none or
    // only identities of other kinds.
    std::optional<AgeIdentity> identity;
    // Takes the first identity that parses; those of other kinds give an empty result and are
    // passed over.
    for (const std::string& text : vector.identities)
        if (!identity)
            identity = AgeIdentity::parse(text);
    if (!identity)
        identity = AgeIdentity::generate();

    const kestrova::testing::Decrypted result =
        kestrova::testing::decryptBytes(vector.age, *identity);
    EXPECT_EQ(result.failure, vector.expected);
    // The hash covers what was released even when decryption fails later on, so a vector can
    // demand both a failure and the chunks before it. Without a hash, nothing may come out.
    if (!vector.payloadHash.isEmpty())
        EXPECT_EQ(QCryptographicHash::hash(result.plaintext, QCryptographicHash::Sha256).toHex(),
                  vector.payloadHash);
    else
        EXPECT_TRUE(result.plaintext.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cctv, AgeVector, ::testing::ValuesIn(vectorNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // File names serve as test names, so they may hold only letters,
                             // digits and underscores.
                             return info.param;
                         });

TEST(AgeVectors, AllSixtyEightAreThere) {
    EXPECT_EQ(vectorNames().size(), 68u);
}
