#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace kestrova::crypto {

// Overwrites memory that held a secret, in a way the compiler cannot leave out (sodium_memzero).
void wipe(void* data, std::size_t size) noexcept;
void wipe(std::string& text) noexcept;

// A fixed-size secret (a key, a file key) that is wiped when it goes away.
template <std::size_t N> class Secret {
public:
    Secret() = default;
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { wipe(m_bytes.data(), N); }

    unsigned char* data() noexcept { return m_bytes.data(); }
    const unsigned char* data() const noexcept { return m_bytes.data(); }
    static constexpr std::size_t size() noexcept { return N; }

private:
    std::array<unsigned char, N> m_bytes{};
};

// Text that holds a secret (an identity written out): wiped when it goes away. The room is taken
// once, so that no growth leaves an unwiped copy behind.
class SecretText {
public:
    SecretText() { m_text.reserve(Capacity); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { wipe(m_text); }

    std::string& text() noexcept { return m_text; }
    const std::string& text() const noexcept { return m_text; }

    static constexpr std::size_t Capacity = 128;

private:
    std::string m_text;
};

// Starts libsodium once; throws platform::Error when it cannot start.
void requireSodium();

// Bytes from the system's secure random source.
void randomBytes(unsigned char* data, std::size_t size);

} // namespace kestrova::crypto
