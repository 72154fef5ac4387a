/*
 * Checks that a 32-byte record gives its fields from fixed offsets and returns the same bytes when
 * written, including those in the gaps between the fields.
 */
#include "tavrel/GENINFFONT.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

using tavrel::GENINFFONT;
using tavrel::testing::recordBytes;

namespace {

TEST(GENINFFONT, ReadsTheFieldsAtTheirOffsets) {
    // The last two bytes, read low byte first, are 0xBFFE: the sign bit and exponent 0x3FFE, which
    // is 16382 - 16383 = -1. With a significand of 1.0 this gives -0.5.
    const QByteArray bytes = recordBytes(-12, "00 00 00 00 00 00 00 80 FE BF", 7, '\x5A');
    const GENINFFONT record = GENINFFONT::fromBytes(bytes);
    EXPECT_EQ(record.PARTIEENT, -12);
    EXPECT_EQ(record.PARTIEDEC, -0.5L);
    EXPECT_EQ(record.UNITEDEC, 7);
    for (std::uint8_t gap : record.gap1)
        EXPECT_EQ(gap, 0x5A);
    for (std::uint8_t gap : record.gap2)
        EXPECT_EQ(gap, 0x5A);
}

TEST(GENINFFONT, WritesBackEveryByteItRead) {
    QByteArray bytes = recordBytes(0x01020304, "CD CC CC CC CC CC CC CC FB 3F", -2, '\0');
    // Different values at offsets 4 to 15 would reveal gap bytes that are swapped, not just lost.
    // The second gap, at 26 and 27, follows the ten bytes that start at 16.
    for (int i = 0; i < 12; ++i)
        bytes[4 + i] = char(0xA0 + i);
    bytes[26] = '\x11';
    bytes[27] = '\xEE';
    EXPECT_EQ(GENINFFONT::fromBytes(bytes).toBytes(), bytes);
}

TEST(GENINFFONT, StartsAsThirtyTwoZeroBytes) {
    EXPECT_EQ(GENINFFONT().toBytes(), QByteArray(32, '\0'));
}

} // namespace
