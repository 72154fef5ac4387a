#pragma once

#include <cctype>
#include <string>

namespace kestrova::testing {

// A table case's description as its test's name: its words run together, each capitalised.
inline std::string caseName(const char* what) {
    std::string name;
    bool wordStart = true;
    for (const char* c = what; *c != 0; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            wordStart = true;
            continue;
        }
        name += wordStart ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = false;
    }
    return name;
}

} // namespace kestrova::testing
