#pragma once

#include <QString>

namespace kestrova::archive {

// The program's one mask constant. Its high byte keeps every ASCII character (and so every hex
// digit, token and number character) well away from the surrogates, carriage return and line
// feed: a masked ASCII text lands in U+4B00..U+4B7F, three UTF-8 bytes a character.
inline constexpr char16_t CharacterMask = 0x4B2D;

// Each UTF-16 code unit combined with the mask by exclusive or; applying it twice gives the text
// back.
QString maskchars(const QString& text);

} // namespace kestrova::archive
