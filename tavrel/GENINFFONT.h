#pragma once

#include "tavrel/Extended.h"

#include <QByteArray>

#include <array>
#include <cstdint>

namespace tavrel {

// The one record of "ValFt.inf": 32 bytes, little-endian. The gaps are the alignment the record has
// in memory; they are kept byte for byte from the file read at start.
struct GENINFFONT {
    static constexpr int size = 32;

    std::int32_t PARTIEENT = 0;          // offset 0: the integer part
    std::array<std::uint8_t, 12> gap1{}; // offset 4
    Extended PARTIEDEC = 0;              // offset 16: the decimal part, 10 bytes
    std::array<std::uint8_t, 2> gap2{};  // offset 26
    std::int32_t UNITEDEC = 0;           // offset 28: the decimal unit

    // The record of 32 bytes (a shorter array is a caller's error).
    static GENINFFONT fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;
};

} // namespace tavrel
