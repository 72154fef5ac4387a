/*
 * Checks that maskchars turns each printable ASCII character into one that fits in a line of UTF-8
 * text, and that masking twice gives the text back.
 */
#include "kestrova/archive/CharacterMask.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::maskchars;

TEST(CharacterMask, NoPrintableAsciiCharacterBecomesSurrogateOrLineBreak) {
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        const char16_t masked = maskchars(QString(QChar(c))).at(0).unicode();
        // A lone surrogate has no UTF-8 form, so the round trip below would lose it.
        EXPECT_FALSE(QChar::isSurrogate(masked)) << int(c);
        EXPECT_NE(masked, u'\r') << int(c);
        EXPECT_NE(masked, u'\n') << int(c);
        // A masked hex digit must survive UTF-8 both ways.
        const QString text{QChar(masked)};
        EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text) << int(c);
    }
}

TEST(CharacterMask, IsItsOwnInverseAndKeepsLength) {
    const QString texts[] = {QString(), u"0123456789abcdef"_s, u"sl.Bx-Y_z9"_s, u"été\r\n"_s};
    for (const QString& text : texts) {
        const QString masked = maskchars(text);
        EXPECT_EQ(masked.size(), text.size());
        EXPECT_EQ(maskchars(masked), text);
        // An empty text has no character to change, so its mask equals it.
        if (!text.isEmpty()) {
            EXPECT_NE(masked, text);
        }
    }
}
