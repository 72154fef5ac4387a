#pragma once

#include "tavrel/Extended.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ostream>

namespace tavrel::testing {

// Ten bytes written as the file holds them, in hexadecimal: "00 00 00 00 00 00 00 80 FF 3F" is 1.
ExtendedBytes extendedBytes(const char* hex);

// A record laid out by hand: the integers little-endian, the gaps filled with gapByte.
QByteArray recordBytes(std::int32_t partieEnt, const char* partieDecHex, std::int32_t uniteDec,
                       char gapByte);

// Prints a text between quotes, for the names of table cases.
inline void printText(const char16_t* text, std::ostream* out) {
    *out << '"' << QString::fromUtf16(text).toStdString() << '"';
}

} // namespace tavrel::testing
