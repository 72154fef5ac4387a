#pragma once

#include "tavrel/Extended.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

// The conversions between numbers and the texts of the edit boxes. Failures throw Failure with the
// text quoted.
namespace tavrel {

// What the user's locale says about numbers, read once at start.
struct NumberFormat {
    QChar decimalSeparator = u'.';

    // The decimal separator of the user's settings: the C library's current locale on Linux, the
    // regional settings on Windows (where the C library's locale stays "C").
    static NumberFormat fromCurrentLocale();
};

// Decimal digits, with a minus sign when negative.
QString intToStr(std::int32_t value);

// A 32-bit signed integer, spaces before and after ignored: an optional sign and decimal digits
// (-2147483648 to 2147483647), or "$" or "0x" and one to eight hexadecimal digits, taken as the 32
// bits of the value ("$FFFFFFFF" is -1). Anything else, the empty text included, fails.
std::int32_t strToInt(QStringView text);

// The general format with at most 15 significant digits and no trailing zeros: fixed notation when
// the rounded value's decimal exponent is from -4 to 14 (0,0001 to 999999999999999, the rule of C's
// %g), otherwise one digit, the rest of the digits and "E" with the exponent ("1,5E-7", "1E20").
// Zero keeps its sign ("-0"), so that the text gives the same value back; infinities show as "+Inf"
// and "-Inf", NaN as "Nan".
QString floatToStr(Extended value, NumberFormat format);

// The nearest extended value of a decimal text: spaces before and after ignored, an optional sign,
// digits with at most one decimal separator (the locale's, never a full stop when the locale uses
// another character), an optional exponent ("E" or "e", an optional sign, digits); thousands
// separators are refused. "Inf", "+Inf", "-Inf" and "Nan" (any letter case) give those values. A
// value beyond the largest finite one fails; one below the smallest denormal becomes zero.
Extended strToFloat(QStringView text, NumberFormat format);

} // namespace tavrel
