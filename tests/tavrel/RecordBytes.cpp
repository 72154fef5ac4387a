/*
 * Parses spaced hexadecimal into ten bytes and lays them out in a 32-byte record, with integers at
 * offsets 0 and 28 and the ten bytes at 16.
 */
#include "RecordBytes.h"

#include <QtEndian>

#include <stdexcept>

namespace tavrel::testing {

ExtendedBytes extendedBytes(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    // fromHex skips characters that are not digits, so a typing slip shows only as a wrong length.
    if (bytes.size() != 10)
        throw std::invalid_argument(hex);
    ExtendedBytes result;
    std::copy(bytes.begin(), bytes.end(), result.begin());
    return result;
}

QByteArray recordBytes(std::int32_t partieEnt, const char* partieDecHex, std::int32_t uniteDec,
                       char gapByte) {
    QByteArray record(32, gapByte);
    qToLittleEndian(partieEnt, record.data());
    const ExtendedBytes decimal = extendedBytes(partieDecHex);
    std::copy(decimal.begin(), decimal.end(), record.begin() + 16);
    qToLittleEndian(uniteDec, record.data() + 28);
    return record;
}

} // namespace tavrel::testing
