#include "tavrel/Extended.h"

#include "RecordBytes.h"
#include "tavrel/NumberText.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using tavrel::Extended;
using tavrel::ExtendedBytes;
using tavrel::testing::extendedBytes;

namespace {

const tavrel::NumberFormat french{u','};

const char* const quietNaN = "00 00 00 00 00 00 00 C0 FF 7F";

struct RoundTrip {
    const char* name;
    const char* stored;    // the ten bytes in the file
    const char16_t* text;  // what the general format shows, French separator
    const char* rebuilt;   // the ten bytes the text gives back
    bool canonical = true; // an encoding the x87 writes itself
};

void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << c.stored;
}

// Expected bytes of rebuilt values are the nearest 80-bit values of the texts, worked out with
// exact rational arithmetic outside this program.
const RoundTrip roundTrips[] = {
    {"Zero", "00 00 00 00 00 00 00 00 00 00", u"0", "00 00 00 00 00 00 00 00 00 00"},
    {"NegativeZero", "00 00 00 00 00 00 00 00 00 80", u"-0", "00 00 00 00 00 00 00 00 00 80"},
    {"One", "00 00 00 00 00 00 00 80 FF 3F", u"1", "00 00 00 00 00 00 00 80 FF 3F"},
    {"OneTenth", "CD CC CC CC CC CC CC CC FB 3F", u"0,1", "CD CC CC CC CC CC CC CC FB 3F"},
    {"FifteenDigits", "DE 87 68 21 A2 DA 0F C9 00 40", u"3,14159265358979",
     "DE 87 68 21 A2 DA 0F C9 00 40"},
    {"NegativeFifteenDigits", "52 B8 9E F7 9C E3 28 FD 24 C0", u"-271828182845,905",
     "52 B8 9E F7 9C E3 28 FD 24 C0"},
    {"SmallestDenormal", "01 00 00 00 00 00 00 00 00 00", u"3,64519953188247E-4951",
     "01 00 00 00 00 00 00 00 00 00"},
    {"LargestFinite", "FF FF FF FF FF FF FF FF FE 7F", u"1,18973149535723E4932",
     "18 95 FF FF FF FF FF FF FE 7F"},
    {"PlusInfinity", "00 00 00 00 00 00 00 80 FF 7F", u"+Inf", "00 00 00 00 00 00 00 80 FF 7F"},
    {"MinusInfinity", "00 00 00 00 00 00 00 80 FF FF", u"-Inf", "00 00 00 00 00 00 00 80 FF FF"},
    {"QuietNaN", "00 00 00 00 00 00 00 C0 FF 7F", u"Nan", quietNaN},
    // Text carries no NaN payload or sign: every NaN comes back as the default one.
    {"NaNWithPayload", "01 00 00 00 00 00 00 C0 FF FF", u"Nan", quietNaN},
    // More than 15 significant digits do not survive the text.
    {"OneTenthOfDoublePrecision", "00 D0 CC CC CC CC CC CC FB 3F", u"0,1",
     "CD CC CC CC CC CC CC CC FB 3F"},
    // Encodings the x87 does not produce.
    {"PseudoDenormal", "00 00 00 00 00 00 00 80 00 00", u"3,36210314311209E-4932",
     "6D DA FF FF FF FF FF 7F 00 00", false},
    {"Unnormal", "01 00 00 00 00 00 00 00 FF 3F", u"Nan", quietNaN, false},
    {"PseudoInfinity", "00 00 00 00 00 00 00 00 FF 7F", u"Nan", quietNaN, false},
};

class ExtendedRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ExtendedRoundTrip, FromFileToTextAndBack) {
    const RoundTrip& c = GetParam();
    const Extended value = tavrel::extendedFromBytes(extendedBytes(c.stored));
    const QString text = tavrel::floatToStr(value, french);
    EXPECT_EQ(text, QString::fromUtf16(c.text));
    EXPECT_EQ(tavrel::extendedToBytes(tavrel::strToFloat(text, french)), extendedBytes(c.rebuilt));
}

INSTANTIATE_TEST_SUITE_P(Values, ExtendedRoundTrip, ::testing::ValuesIn(roundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Extended, CanonicalEncodingsConvertExactlyBothWays) {
    for (const RoundTrip& c : roundTrips) {
        if (!c.canonical)
            continue;
        const ExtendedBytes stored = extendedBytes(c.stored);
        EXPECT_EQ(tavrel::extendedToBytes(tavrel::extendedFromBytes(stored)), stored) << c.name;
    }
}

TEST(Extended, ValuesAreTheX87Ones) {
    EXPECT_EQ(tavrel::extendedFromBytes(extendedBytes("00 00 00 00 00 00 00 80 FE 3F")), 0.5L);
    EXPECT_EQ(tavrel::extendedFromBytes(extendedBytes("FF FF FF FF FF FF FF FF FE 7F")),
              std::numeric_limits<Extended>::max());
    EXPECT_EQ(tavrel::extendedFromBytes(extendedBytes("01 00 00 00 00 00 00 00 00 00")),
              std::numeric_limits<Extended>::denorm_min());
    // A pseudo-denormal has the value of the smallest normal number.
    EXPECT_EQ(tavrel::extendedFromBytes(extendedBytes("00 00 00 00 00 00 00 80 00 80")),
              -std::numeric_limits<Extended>::min());
}

} // namespace
