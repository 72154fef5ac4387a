#include "tavrel/NumberText.h"

#include "tavrel/Failure.h"

#include <QByteArray>

#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tavrel {

namespace {

// Also the limit for plain notation in floatToStr(): exponents from -4 to 14 are written without
// an E.
constexpr int significantDigits = 15;

Failure invalidInteger(QStringView text) {
    return Failure(u"'%1' n'est pas une valeur entière correcte"_s.arg(text));
}

Failure invalidFloat(QStringView text) {
    return Failure(u"'%1' n'est pas une valeur à virgule flottante correcte"_s.arg(text));
}

// ASCII digits only, unlike QChar::isDigit(), which accepts other scripts; the casts to char and
// the subtraction of '0' rely on it.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c) {
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Removes U+0020 only; a tab or a no-break space stays and makes the conversion fail.
QStringView trimSpaces(QStringView text) {
    while (text.startsWith(u' '))
        text = text.sliced(1);
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

std::int32_t hexToInt(QStringView digits, QStringView text) {
    // Eight digits fill the 32 bits, so the shift below loses none. Leading zeros count too: nine
    // digits are refused even when the first is 0.
    if (digits.isEmpty() || digits.size() > 8)
        throw invalidInteger(text);
    std::uint32_t bits = 0;
    for (QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            throw invalidInteger(text);
        bits = bits << 4 | std::uint32_t(digit);
    }
    // The digits are a bit pattern, not a magnitude: FFFFFFFF gives -1 and 80000000 the most
    // negative value.
    return std::bit_cast<std::int32_t>(bits);
}

// The text of an infinity or a NaN, or nothing.
std::optional<Extended> specialValue(QStringView number) {
    QStringView unsignedPart = number;
    const bool negative = number.startsWith(u'-');
    if (negative || number.startsWith(u'+'))
        unsignedPart = number.sliced(1);
    if (unsignedPart.compare(u"inf", Qt::CaseInsensitive) == 0)
        return negative ? -std::numeric_limits<Extended>::infinity()
                        : std::numeric_limits<Extended>::infinity();
    // Compares the text with its sign, so "-nan" is not recognised here and fails later as wrong
    // syntax.
    if (number.compare(u"nan", Qt::CaseInsensitive) == 0)
        return std::numeric_limits<Extended>::quiet_NaN();
    return std::nullopt;
}

// The number in the syntax of the C library's current locale ("-12.5e3" where its radix is a full
// stop), or an empty text when the syntax is wrong.
QByteArray decimalSyntax(QStringView number, QChar decimalSeparator) {
    QByteArray result;
    qsizetype i = 0;
    const auto takeDigits = [&] {
        const qsizetype start = i;
        while (i < number.size() && isDigit(number[i]))
            result += char(number[i++].unicode());
        return i - start;
    };
    if (i < number.size() && (number[i] == u'-' || number[i] == u'+'))
        result += char(number[i++].unicode());
    // Digits may be missing on one side of the separator but not on both: with a comma, ",5" and
    // "5," pass and "," does not.
    qsizetype mantissaDigits = takeDigits();
    if (i < number.size() && number[i] == decimalSeparator) {
        ++i;
        // strtold expects the radix of the current C locale, whatever separator the caller uses.
        // With a comma as separator and a full stop as radix, "1,5E3" becomes "1.5e3".
        result += std::localeconv()->decimal_point;
        mantissaDigits += takeDigits();
    }
    if (mantissaDigits == 0)
        return {};
    if (i < number.size() && (number[i] == u'e' || number[i] == u'E')) {
        ++i;
        result += 'e';
        if (i < number.size() && (number[i] == u'-' || number[i] == u'+'))
            result += char(number[i++].unicode());
        if (takeDigits() == 0)
            return {};
    }
    // Leftover characters, such as a second separator or a grouping space, make the whole text
    // invalid.
    return i == number.size() ? result : QByteArray();
}

} // namespace

QString intToStr(std::int32_t value) {
    return QString::number(value);
}

std::int32_t strToInt(QStringView text) {
    const QStringView number = trimSpaces(text);
    if (number.startsWith(u'$'))
        return hexToInt(number.sliced(1), text);
    if (number.startsWith(u"0x", Qt::CaseInsensitive))
        return hexToInt(number.sliced(2), text);

    // A sign is accepted for decimal digits only; "-$10" gets here and fails at the "$".
    qsizetype i = 0;
    const bool negative = number.startsWith(u'-');
    if (negative || number.startsWith(u'+'))
        i = 1;
    if (i == number.size())
        throw invalidInteger(text);
    // The magnitude of the most negative value is one more than that of the most positive one.
    const std::int64_t limit = negative ? std::int64_t(1) << 31 : (std::int64_t(1) << 31) - 1;
    std::int64_t magnitude = 0;
    for (; i < number.size(); ++i) {
        if (!isDigit(number[i]))
            throw invalidInteger(text);
        magnitude = magnitude * 10 + (number[i].unicode() - u'0');
        // Checked after each digit, so magnitude never exceeds 2^31 before the next multiplication
        // and cannot overflow 64 bits.
        if (magnitude > limit)
            throw invalidInteger(text);
    }
    return std::int32_t(negative ? -magnitude : magnitude);
}

QString floatToStr(Extended value, NumberFormat format) {
    if (std::isnan(value))
        return u"Nan"_s;
    if (std::isinf(value))
        return value < 0 ? u"-Inf"_s : u"+Inf"_s;
    if (value == 0)
        return std::signbit(value) ? u"-0"_s : u"0"_s;

    // "-d.dddddddddddddde-dddd": the value correctly rounded to 15 significant digits.
    char scientific[32];
    const auto written = std::to_chars(std::begin(scientific), std::end(scientific), value,
                                       std::chars_format::scientific, significantDigits - 1);
    const QLatin1StringView rounded(scientific, written.ptr);
    const qsizetype exponentAt = rounded.indexOf(u'e');
    const bool negative = rounded.startsWith(u'-');
    // Only the digits are taken: MinGW's libstdc++ writes the C library's decimal point for a long
    // double ("1,25e+00" under a French locale), not the full stop of the standard.
    QString digits;
    for (const char c : rounded.first(exponentAt))
        if (c >= '0' && c <= '9')
            digits += QLatin1Char(c);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    const int exponent = rounded.sliced(exponentAt + 1).toInt();

    QString text = negative ? u"-"_s : QString();
    if (exponent < -4 || exponent >= significantDigits) {
        text += digits.front();
        if (digits.size() > 1)
            text += format.decimalSeparator + digits.sliced(1);
        return text + u'E' + QString::number(exponent);
    }
    if (exponent < 0)
        return text + u'0' + format.decimalSeparator + QString(-exponent - 1, u'0') + digits;
    const qsizetype integerDigits = exponent + 1;
    if (digits.size() <= integerDigits)
        return text + digits + QString(integerDigits - digits.size(), u'0');
    return text + digits.first(integerDigits) + format.decimalSeparator +
           digits.sliced(integerDigits);
}

Extended strToFloat(QStringView text, NumberFormat format) {
    const QStringView number = trimSpaces(text);
    // Comes before the syntax check, which would refuse these words for having no digits.
    if (const std::optional<Extended> special = specialValue(number))
        return *special;
    const QByteArray syntax = decimalSyntax(number, format.decimalSeparator);
    if (syntax.isEmpty())
        throw invalidFloat(text);

    // strtold sets errno on a range error but does not clear it on success, so an old ERANGE could
    // be mistaken for a new one. "1e5000" overflows and is refused; "1e-5000" gives 0 and is kept.
    errno = 0;
    const Extended value = std::strtold(syntax.constData(), nullptr);
    // ERANGE also reports a result in the denormal range or rounded to zero: those are the nearest
    // values and are kept. Only an overflow to infinity is refused.
    if (errno == ERANGE && std::isinf(value))
        throw invalidFloat(text);
    return value;
}

} // namespace tavrel
