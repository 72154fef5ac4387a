#pragma once

#include "kestrova/crypto/AgeInput.h"
#include "kestrova/crypto/Secret.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::crypto {

using FileKey = Secret<16>;

inline constexpr std::size_t PayloadNonceSize = 16;
inline constexpr std::string_view VersionLine = "age-encryption.org/v1\n";

struct AgeStanza {
    std::vector<std::string> arguments; // the type first
    std::vector<unsigned char> body;
};

struct AgeHeader {
    std::vector<AgeStanza> stanzas;
    std::string macInput; // the header's bytes from the version line up to and including "---"
    std::array<unsigned char, 32> mac{};
};

// Reads and checks the header's text up to its MAC line; throws AgeDecryptionError (Header) at
// the first line that breaks the format.
AgeHeader readAgeHeader(AgeInput& input);

// Ends a header written up to its stanzas: "---", then the MAC made with the file key.
void appendHeaderMac(std::string& header, const FileKey& fileKey);

// Whether the MAC line was made with this file key, compared in constant time.
bool headerMacHolds(const AgeHeader& header, const FileKey& fileKey);

} // namespace kestrova::crypto
