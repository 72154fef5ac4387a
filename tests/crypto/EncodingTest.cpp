#include "kestrova/crypto/Base64.h"
#include "kestrova/crypto/Bech32.h"
#include "kestrova/crypto/Hkdf.h"

#include <QByteArray>

#include <gtest/gtest.h>

using kestrova::crypto::appendBase64;
using kestrova::crypto::appendBech32;
using kestrova::crypto::decodeBase64;
using kestrova::crypto::decodeBech32;

namespace {

std::string hexOf(const unsigned char* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).toHex().toStdString();
}

QByteArray bytesOf(const std::vector<unsigned char>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

} // namespace

// BIP173's valid strings, with the one its 90-character limit refuses: age sets no limit.
TEST(Bech32, DecodesTheValidStringsAndEncodesThemBack) {
    const char* valid[] = {
        "A12UEL5L",
        "a12uel5l",
        "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tg"
        "s",
        "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
        "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w",
        "?1ezyfcl",
        "an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pv"
        "x",
    };
    std::vector<std::string> strings(std::begin(valid), std::end(valid));
    strings.push_back("11" + std::string(82, 'q') + "c8247j"); // 90 characters

    for (const std::string& text : strings) {
        const auto value = decodeBech32(text);
        ASSERT_TRUE(value) << text;
        // Strings whose data has a whole number of bytes encode back to their lower-case form.
        if ((text.size() - text.rfind('1') - 7) * 5 % 8 < 5) {
            std::string again;
            appendBech32(again, value->hrp, value->data.data(), value->data.size());
            EXPECT_EQ(QByteArray::fromStdString(again), QByteArray::fromStdString(text).toLower())
                << text;
        }
    }
}

TEST(Bech32, RefusesWhatBip173OrTheAgeFormatRefuses) {
    const char* invalid[] = {
        "\x20"
        "1nwldj5", // a character below 33
        "\x7f"
        "1axkwrx", // above 126
        "\x80"
        "1eym55h",       // not ASCII
        "pzry9x0s0muk",  // no separator
        "1pzry9x0s0muk", // empty human-readable part
        "x1b4n0q5v",     // 'b' is not in the data alphabet
        "li1dgmt3",      // checksum too short
        "de1lg7wt\xff",  // not ASCII in the checksum
        "A1G7SGD8",      // checksum computed over the upper-case part
        "10a06t8",       // empty human-readable part
        "1qzzfhee",      // empty human-readable part
        "A12uEL5L",      // mixed case
        "a12uel5m",      // checksum changed
    };
    for (const std::string text : invalid)
        EXPECT_FALSE(decodeBech32(text)) << text;
}

// Three strings with valid checksums over hrp "x": the byte 0xFF as groups 31, 28 (two zero
// bits of padding); the same with padding bits set; and a whole extra group of padding.
TEST(Bech32, RefusesPaddingThatIsNotZeroOrTooLong) {
    const auto fine = decodeBech32("x1lu7rxnn5");
    ASSERT_TRUE(fine);
    EXPECT_EQ(bytesOf(fine->data), QByteArray("\xFF"));
    std::string again;
    appendBech32(again, "x", fine->data.data(), fine->data.size());
    EXPECT_EQ(again, "x1lu7rxnn5");
    EXPECT_FALSE(decodeBech32("x1llssn9at"));
    EXPECT_FALSE(decodeBech32("x1luq5uuzzc"));
}

TEST(Base64, WritesCanonicalFormWithoutPadding) {
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},           {"f", "Zg"},          {"fo", "Zm8"},         {"foo", "Zm9v"},
                 {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        std::string out;
        appendBase64(out, reinterpret_cast<const unsigned char*>(c.plain), std::strlen(c.plain));
        EXPECT_EQ(out, c.encoded);
        const auto back = decodeBase64(c.encoded);
        ASSERT_TRUE(back) << c.encoded;
        EXPECT_EQ(bytesOf(*back), QByteArray(c.plain));
    }
}

TEST(Base64, RefusesPaddingOtherAlphabetsAndNonCanonicalEndings) {
    for (const char* text :
         {"Zg==", "Zm8=", "Zh", "Zm9", "Z", "Zm9vY", "Zm9v YmFy", "Zm9\n", "Zm-_", "Zm9v\r", "Zn9"})
        EXPECT_FALSE(decodeBase64(text)) << text;
}

// RFC 5869 test cases 1 and 3, the first 32 bytes of their output.
TEST(Hkdf, MatchesTheRfcTestCases) {
    const QByteArray ikm(22, '\x0b');
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c");
    const std::string info = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9").toStdString();
    const auto withSalt = kestrova::crypto::hkdfSha256(
        reinterpret_cast<const unsigned char*>(salt.data()), std::size_t(salt.size()),
        reinterpret_cast<const unsigned char*>(ikm.data()), std::size_t(ikm.size()), info);
    EXPECT_EQ(hexOf(withSalt.data(), withSalt.size()),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf");
    const auto noSalt =
        kestrova::crypto::hkdfSha256(nullptr, 0, reinterpret_cast<const unsigned char*>(ikm.data()),
                                     std::size_t(ikm.size()), "");
    EXPECT_EQ(hexOf(noSalt.data(), noSalt.size()),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d");
}
