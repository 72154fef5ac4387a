#include "tavrel/NumberText.h"

#include <iterator>
#include <windows.h>

namespace tavrel {

// Qt sets the C library's locale from the user's on Unix only; Windows keeps its regional
// settings apart, and they are read here.
NumberFormat NumberFormat::fromCurrentLocale() {
    wchar_t separator[8] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                         int(std::size(separator)));
    // The length counts the terminating zero.
    return NumberFormat{length > 1 ? QChar(separator[0]) : QChar(u'.')};
}

} // namespace tavrel
