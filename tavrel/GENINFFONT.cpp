/*
 * Converts the 32-byte record to and from its fields, one by one at fixed offsets, so the layout
 * in the file does not depend on how the compiler lays out the struct.
 */
#include "tavrel/GENINFFONT.h"

#include <QtEndian>

#include <algorithm>

namespace tavrel {

namespace {

constexpr int gap1At = 4;
constexpr int partieDecAt = 16;
// The ten bytes of the decimal part end here: 16 + 10 = 26. Two gap bytes then lead to 28.
constexpr int gap2At = 26;
constexpr int uniteDecAt = 28;

} // namespace

GENINFFONT GENINFFONT::fromBytes(const QByteArray& bytes) {
    // Bytes beyond the first 32 are ignored.
    Q_ASSERT(bytes.size() >= size);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    GENINFFONT record;
    record.PARTIEENT = qFromLittleEndian<std::int32_t>(data);
    std::copy_n(data + gap1At, record.gap1.size(), record.gap1.begin());
    ExtendedBytes decimal;
    std::copy_n(data + partieDecAt, decimal.size(), decimal.begin());
    // An encoding that extendedFromBytes() changes, such as a pseudo-denormal, is written back by
    // toBytes() in its changed form.
    record.PARTIEDEC = extendedFromBytes(decimal);
    std::copy_n(data + gap2At, record.gap2.size(), record.gap2.begin());
    record.UNITEDEC = qFromLittleEndian<std::int32_t>(data + uniteDecAt);
    return record;
}

QByteArray GENINFFONT::toBytes() const {
    QByteArray bytes(size, '\0');
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    qToLittleEndian(PARTIEENT, data);
    std::copy(gap1.begin(), gap1.end(), data + gap1At);
    const ExtendedBytes decimal = extendedToBytes(PARTIEDEC);
    std::copy(decimal.begin(), decimal.end(), data + partieDecAt);
    std::copy(gap2.begin(), gap2.end(), data + gap2At);
    qToLittleEndian(UNITEDEC, data + uniteDecAt);
    return bytes;
}

} // namespace tavrel
