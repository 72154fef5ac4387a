/*
 * Checks the conversions between numbers and text in both directions, and the decimal separator
 * taken from the locale. Tables of cases feed parameterized tests: the accepting ones compare
 * values, while the refusing ones go through failureOf, which turns the thrown Failure into its
 * message so that the exact French wording can be compared.
 */
#include "tavrel/NumberText.h"

#include "RecordBytes.h"
#include "TestFiles.h"
#include "tavrel/Failure.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using tavrel::Extended;
using tavrel::NumberFormat;
using tavrel::testing::printText;

namespace {

const NumberFormat french{u','};
const NumberFormat english{u'.'};

// The marker for no failure matches no expected message, so a text wrongly accepted shows up as a
// failed comparison. Exceptions of other types pass through to the test framework.
QString failureOf(const std::function<void()>& conversion) {
    try {
        conversion();
    } catch (const tavrel::Failure& failure) {
        return failure.message();
    }
    return u"(no failure)"_s;
}

TEST(IntToStr, DecimalDigitsWithMinusSign) {
    EXPECT_EQ(tavrel::intToStr(0), u"0"_s);
    EXPECT_EQ(tavrel::intToStr(12), u"12"_s);
    EXPECT_EQ(tavrel::intToStr(-1), u"-1"_s);
    // The smallest value has no positive counterpart in 32 bits, so code that negates first and
    // then writes digits would overflow here.
    EXPECT_EQ(tavrel::intToStr(std::numeric_limits<std::int32_t>::min()), u"-2147483648"_s);
}

struct IntCase {
    const char16_t* text;
    std::int32_t value;
};

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stand beside the
// type. Without it a failure would show the raw bytes of the struct.
void PrintTo(const IntCase& c, std::ostream* out) {
    printText(c.text, out);
}

class StrToIntAccepts : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntAccepts, Value) {
    EXPECT_EQ(tavrel::strToInt(GetParam().text), GetParam().value);
}

// Hexadecimal text fills the 32 bits as a pattern, so $FFFFFFFF gives -1 and $80000000 the
// smallest value, though decimal 2147483648 is refused below. Leading zeros do not mean octal, and
// spaces around the number are ignored.
INSTANTIATE_TEST_SUITE_P(
    Syntax, StrToIntAccepts,
    ::testing::Values(IntCase{u"0", 0}, IntCase{u"12", 12}, IntCase{u"-12", -12}, IntCase{u"+7", 7},
                      IntCase{u"007", 7}, IntCase{u"  42  ", 42},
                      IntCase{u"2147483647", 2147483647},
                      IntCase{u"-2147483648", std::numeric_limits<std::int32_t>::min()},
                      IntCase{u"$FF", 255}, IntCase{u"0x7fffffff", 2147483647},
                      IntCase{u"0X10", 16}, IntCase{u"$FFFFFFFF", -1},
                      IntCase{u"$80000000", std::numeric_limits<std::int32_t>::min()}));

struct RefusedInt {
    const char16_t* text;
};

void PrintTo(const RefusedInt& c, std::ostream* out) {
    printText(c.text, out);
}

class StrToIntRefuses : public ::testing::TestWithParam<RefusedInt> {};

TEST_P(StrToIntRefuses, QuotingTheText) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(failureOf([&] { tavrel::strToInt(text); }),
              u"'%1' n'est pas une valeur entière correcte"_s.arg(text));
}

// The limits are missed by one on either side, and $123456789 has nine hexadecimal digits where
// eight fit. A sign is fine before decimal digits but not before $. The last case holds
// Arabic-Indic digits, which a Unicode-aware digit check would let through.
INSTANTIATE_TEST_SUITE_P(
    Syntax, StrToIntRefuses,
    ::testing::Values(RefusedInt{u""}, RefusedInt{u"   "}, RefusedInt{u"abc"}, RefusedInt{u"-"},
                      RefusedInt{u"+-1"}, RefusedInt{u"12a"}, RefusedInt{u"1.5"},
                      RefusedInt{u"1,5"}, RefusedInt{u"1 000"}, RefusedInt{u"2147483648"},
                      RefusedInt{u"-2147483649"}, RefusedInt{u"99999999999999999999"},
                      RefusedInt{u"$"}, RefusedInt{u"0x"}, RefusedInt{u"$123456789"},
                      RefusedInt{u"$FG"}, RefusedInt{u"-$10"}, RefusedInt{u"\u0661\u0662"}));

struct FormatCase {
    Extended value;
    const char16_t* text;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    printText(c.text, out);
}

class FloatToStr : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FloatToStr, GeneralFormatWithFifteenDigits) {
    EXPECT_EQ(tavrel::floatToStr(GetParam().value, french), QString::fromUtf16(GetParam().text));
}

// Fifteen significant digits are kept: 1234567890123456 has sixteen, so its final 6 rounds the 5
// before it up and gives 1,23456789012346E15. Rounding may carry through all digits, as in
// 9.9999999999999999, which becomes 10. The exponent form starts at 1E15 upwards, and for small
// values between 0,0001, still written out, and 1E-5.
INSTANTIATE_TEST_SUITE_P(
    French, FloatToStr,
    ::testing::Values(
        FormatCase{0.5L, u"0,5"}, FormatCase{12, u"12"}, FormatCase{-2.5L, u"-2,5"},
        FormatCase{1.0L / 3, u"0,333333333333333"}, FormatCase{2.0L / 3, u"0,666666666666667"},
        FormatCase{123456.789L, u"123456,789"}, FormatCase{0.0001L, u"0,0001"},
        FormatCase{0.000123L, u"0,000123"}, FormatCase{0.00001L, u"1E-5"},
        FormatCase{1.5e-7L, u"1,5E-7"}, FormatCase{999999999999999.0L, u"999999999999999"},
        FormatCase{1e15L, u"1E15"}, FormatCase{1234567890123456.0L, u"1,23456789012346E15"},
        FormatCase{9.9999999999999999L, u"10"}, FormatCase{1e20L, u"1E20"},
        FormatCase{-1.25e300L, u"-1,25E300"}));

TEST(FloatToStr, UsesTheGivenSeparator) {
    EXPECT_EQ(tavrel::floatToStr(0.5L, english), u"0.5"_s);
    EXPECT_EQ(tavrel::floatToStr(1.5e-7L, english), u"1.5E-7"_s);
}

struct ParseCase {
    const char16_t* text;
    Extended value;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    printText(c.text, out);
}

class StrToFloatAccepts : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatAccepts, NearestValue) {
    const Extended value = tavrel::strToFloat(GetParam().text, french);
    EXPECT_EQ(value, GetParam().value);
    // Zero and negative zero compare equal, so only the sign bit tells whether "-0" kept its sign.
    EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value));
}

// Digits may be absent on one side of the separator, as in "5," and ",5". A value too small to
// represent becomes zero without a failure, whereas one too large is refused further down.
INSTANTIATE_TEST_SUITE_P(
    French, StrToFloatAccepts,
    ::testing::Values(ParseCase{u"0,5", 0.5L}, ParseCase{u"  1,5  ", 1.5L}, ParseCase{u"-2", -2},
                      ParseCase{u"+3,25", 3.25L}, ParseCase{u"5,", 5}, ParseCase{u",5", 0.5L},
                      ParseCase{u"-0", -0.0L}, ParseCase{u"1E3", 1000},
                      ParseCase{u"1,5e-2", 0.015L}, ParseCase{u"0,1", 0.1L},
                      ParseCase{u"1e-5000", 0},
                      ParseCase{u"inf", std::numeric_limits<Extended>::infinity()},
                      ParseCase{u"+Inf", std::numeric_limits<Extended>::infinity()},
                      ParseCase{u" -INF ", -std::numeric_limits<Extended>::infinity()}));

// The C library's own number functions follow its locale, so a conversion leaning on them would
// stop at the comma under "C" or at the full stop under a French locale. A locale that is not
// installed fails the test, but the remaining ones are still tried.
TEST(StrToFloat, ReadsTheSameWhateverTheCLibrarysLocale) {
    for (const char* name : {"C", "fr_FR.UTF-8", "de_DE.UTF-8"}) {
        const kestrova::testing::ScopedLocale locale(name);
        if (!locale.ok()) {
            ADD_FAILURE() << name << " is not installed";
            continue;
        }
        EXPECT_EQ(tavrel::strToFloat(u"1,25", french), 1.25L) << name;
        EXPECT_EQ(tavrel::strToFloat(u"-1.25e2", english), -125) << name;
        EXPECT_EQ(tavrel::floatToStr(1.25L, french), u"1,25"_s) << name;
    }
}

// NaN is unequal even to itself, so it cannot join the table above, which compares with EXPECT_EQ.
TEST(StrToFloat, NaNTextGivesNaN) {
    EXPECT_TRUE(std::isnan(tavrel::strToFloat(u"Nan", french)));
    EXPECT_TRUE(std::isnan(tavrel::strToFloat(u" nan ", french)));
}

// The format belongs to the case because it decides what is wrong: "1,5" is a number with the
// French separator and refused with the English one.
struct RefusedCase {
    NumberFormat format;
    const char16_t* text;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    printText(c.text, out);
    *out << " with separator '" << char(c.format.decimalSeparator.unicode()) << "'";
}

class StrToFloatRefuses : public ::testing::TestWithParam<RefusedCase> {};

// The message must quote the text as given, so even the spaces of a blank text have to come back
// untrimmed.
TEST_P(StrToFloatRefuses, QuotingTheText) {
    const QString text = QString::fromUtf16(GetParam().text);
    EXPECT_EQ(failureOf([&] { tavrel::strToFloat(text, GetParam().format); }),
              u"'%1' n'est pas une valeur à virgule flottante correcte"_s.arg(text));
}

// Several cases are forms that the C library's strtold takes but this syntax does not: "0x10",
// "infinity" and "-nan". Others lack digits where they are needed, as in "," or "1E+". U+202F is
// the narrow no-break space that French uses to group thousands. The last case lies just past the
// limit, as the largest finite value is about 1,19E4932.
INSTANTIATE_TEST_SUITE_P(
    Syntax, StrToFloatRefuses,
    ::testing::Values(
        // A full stop where the locale's separator is a comma, and thousands separators.
        RefusedCase{french, u"1.5"}, RefusedCase{french, u"1.234,5"},
        RefusedCase{french, u"1 234,5"}, RefusedCase{french, u"1\u202F234,5"},
        RefusedCase{english, u"1,5"}, RefusedCase{english, u"1,234.5"}, RefusedCase{french, u""},
        RefusedCase{french, u"  "}, RefusedCase{french, u"abc"}, RefusedCase{french, u","},
        RefusedCase{french, u"1,2,3"}, RefusedCase{french, u"E5"}, RefusedCase{french, u"1E"},
        RefusedCase{french, u"1E+"}, RefusedCase{french, u"1E1,5"}, RefusedCase{french, u"--1"},
        RefusedCase{french, u"0x10"}, RefusedCase{french, u"1,5 kg"},
        RefusedCase{french, u"infinity"}, RefusedCase{french, u"-nan"},
        RefusedCase{french, u"\u0661,\u0662"},
        // Beyond the largest finite value.
        RefusedCase{french, u"1E5000"}, RefusedCase{french, u"-1,2E4932"}));

// The separator is compared only outside Windows, where the expected one comes from Qt's system
// locale instead.
struct LocaleCase {
    const char* locale;
    char16_t separator;
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.locale;
}

class NumberFormatOfLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(NumberFormatOfLocale, ReadsTheDecimalSeparator) {
    const kestrova::testing::ScopedLocale locale(GetParam().locale);
    // Stops the test here, since without the locale the comparison below would judge some other
    // one.
    ASSERT_TRUE(locale.ok()) << GetParam().locale;
#ifdef _WIN32
    // Windows keeps the user's regional settings apart from the C library's locale: whichever
    // that is, the separator is the user's, as Qt reads it too.
    EXPECT_EQ(NumberFormat::fromCurrentLocale().decimalSeparator,
              QLocale::system().decimalPoint().front());
#else
    EXPECT_EQ(NumberFormat::fromCurrentLocale().decimalSeparator, QChar(GetParam().separator));
#endif
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFormatOfLocale,
                         ::testing::Values(LocaleCase{"C", u'.'}, LocaleCase{"fr_FR.UTF-8", u','},
                                           LocaleCase{"de_DE.UTF-8", u','}));

} // namespace
