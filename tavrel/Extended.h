#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace tavrel {

// The record keeps its decimal part as an 80-bit x87 extended-precision float. The conversion is
// exact only when the compiler's long double is that very format (GCC and Clang on x86); anywhere
// else the build stops here rather than rounding values through a narrower type.
static_assert(std::numeric_limits<long double>::radix == 2 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381 &&
                  std::numeric_limits<long double>::has_denorm == std::denorm_present &&
                  std::endian::native == std::endian::little,
              "Tavrel needs long double in the little-endian x87 80-bit extended format "
              "(GCC or Clang on x86); this compiler or target does not provide it");

using Extended = long double;

// The ten bytes of an extended value as the file holds them: bytes 0 to 7 the significand with its
// explicit integer bit, bytes 8 and 9 the sign in the top bit and the exponent biased by 16383.
using ExtendedBytes = std::array<std::uint8_t, 10>;

// The value of ten stored bytes, exactly. Encodings that the x87 refuses as operands (unnormals,
// pseudo-infinities, pseudo-NaNs) read as a quiet NaN, as the processor loads them; a
// pseudo-denormal reads as the equal normal value.
Extended extendedFromBytes(const ExtendedBytes& bytes);

// The ten bytes of a value, exactly.
ExtendedBytes extendedToBytes(Extended value);

} // namespace tavrel
