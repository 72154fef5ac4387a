/*
 * Converts text to an int digit by digit, throwing the same Error for each kind of bad input.
 */
#include "kestrova/platform/WholeNumber.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"

#include <limits>

namespace kestrova::platform {

int toWholeNumber(const QString& text) {
    qsizetype at = 0;
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        at = 1;
    // True for the empty text (0 == 0) and for a lone sign (1 == 1): neither has a digit.
    if (at == text.size())
        throw Error(errortext::notAWholeNumber(text));
    // Counted toward the sign's side, so that the most negative number fits as well.
    const qint64 bound = negative ? -qint64(std::numeric_limits<int>::min())
                                  : qint64(std::numeric_limits<int>::max());
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < u'0' || c > u'9')
            throw Error(errortext::notAWholeNumber(text));
        // Cannot overflow: value is at most 2147483648 before this step, and ten times that plus 9
        // fits easily in 64 bits.
        value = value * 10 + (c - u'0');
        if (value > bound)
            throw Error(errortext::notAWholeNumber(text));
    }
    // Negated while still 64 bits wide: for "-2147483648" value is 2147483648, which an int cannot
    // hold before the sign is applied.
    return int(negative ? -value : value);
}

} // namespace kestrova::platform
