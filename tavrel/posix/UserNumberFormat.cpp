/*
 * Takes the first character of the C library's decimal point, or a full stop when that is empty.
 */
#include "tavrel/NumberText.h"

#include <clocale>

namespace tavrel {

NumberFormat NumberFormat::fromCurrentLocale() {
    const QString separator = QString::fromLocal8Bit(std::localeconv()->decimal_point);
    return NumberFormat{separator.isEmpty() ? QChar(u'.') : separator.front()};
}

} // namespace tavrel
