/*
 * Checks that toWholeNumber takes an optional sign and decimal digits within the range of int, and
 * throws an Error quoting the text for anything else.
 */
#include "kestrova/platform/WholeNumber.h"

#include "kestrova/platform/Error.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::Error;
using kestrova::platform::toWholeNumber;

TEST(WholeNumber, ReadsASignAndDecimalDigits) {
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int
    // before the minus applies.
    const struct {
        QString text;
        int value;
    } cases[] = {
        {u"5"_s, 5},
        {u"0"_s, 0},
        {u"007"_s, 7},
        {u"+12"_s, 12},
        {u"-3"_s, -3},
        {u"2147483647"_s, 2147483647},
        {u"-2147483648"_s, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toWholeNumber(c.text), c.value) << c.text.toStdString();
}

TEST(WholeNumber, AnythingElseIsNamedInTheError) {
    // Two of the texts lie just one past the limits of int, and the last two are digits to Unicode
    // but not ASCII ones.
    for (const QString& text :
         {u""_s, u"-"_s, u"+"_s, u"cinq"_s, u" 5"_s, u"5 "_s, u"5a"_s, u"1e3"_s, u"0x10"_s,
          u"$10"_s, u"2147483648"_s, u"-2147483649"_s, u"99999999999999999999"_s, u"--1"_s,
          u"\u0665"_s /* an Arabic-Indic five */, u"\uff15"_s /* a full-width five */}) {
        try {
            toWholeNumber(text);
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), u"'%1' n'est pas une valeur entière correcte"_s.arg(text));
        }
    }
}
