/*
 * Converts between ten stored bytes and a long double by copying bits, with no arithmetic that
 * could round, after sorting out the encodings that need special treatment.
 */
#include "tavrel/Extended.h"

#include <cstring>

namespace tavrel {

namespace {

constexpr std::uint16_t exponentMask = 0x7FFF;
constexpr std::uint64_t integerBit = std::uint64_t(1) << 63;

} // namespace

Extended extendedFromBytes(const ExtendedBytes& bytes) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, bytes.data(), 8);
    std::memcpy(&signAndExponent, bytes.data() + 8, 2);
    const std::uint16_t exponent = signAndExponent & exponentMask;
    const bool hasIntegerBit = (significand & integerBit) != 0;
    // A nonzero exponent requires the integer bit; this one test catches unnormals,
    // pseudo-infinities and pseudo-NaNs.
    if (exponent != 0 && !hasIntegerBit)
        return std::numeric_limits<Extended>::quiet_NaN();
    // The exponent goes from 0 to 1 and the sign bit stays: 0x8000 becomes 0x8001.
    if (exponent == 0 && hasIntegerBit)
        ++signAndExponent; // a pseudo-denormal equals the normal value with the smallest exponent

    Extended value = 0;
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &signAndExponent, 2);
    return value;
}

ExtendedBytes extendedToBytes(Extended value) {
    ExtendedBytes bytes{};
    // Copies ten bytes, not sizeof(Extended): the rest is padding.
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

} // namespace tavrel
