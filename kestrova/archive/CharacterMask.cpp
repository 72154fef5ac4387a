/*
 * XORs a text unit by unit into a new string of equal length: "A" becomes U+4B6C.
 */
#include "kestrova/archive/CharacterMask.h"

namespace kestrova::archive {

QString maskchars(const QString& text) {
    QString masked(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        masked[i] = QChar(char16_t(text[i].unicode() ^ CharacterMask));
    return masked;
}

} // namespace kestrova::archive
