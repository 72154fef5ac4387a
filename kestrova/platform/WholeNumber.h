#pragma once

#include <QString>

namespace kestrova::platform {

// The whole number a text holds: an optional sign and decimal digits, nothing else, within the
// range of a 32-bit integer. Throws Error "'%s' n'est pas une valeur entière correcte" with the
// text in place of %s for anything else, the empty text included.
int toWholeNumber(const QString& text);

} // namespace kestrova::platform
