/*
 * Parses an age file's text header into stanzas and a MAC, and makes or checks that MAC.
 * readAgeHeader takes lines from the AgeInput and leaves it just after the MAC line, where the
 * payload's nonce begins. The bytes it reads are gathered in macInput, because the MAC needs the
 * file key, which is known only after a stanza has been opened. Writing and checking both go
 * through macOf, so they derive the MAC key in the same way.
 */
#include "kestrova/crypto/AgeHeader.h"

#include "kestrova/crypto/AgeFailure.h"
#include "kestrova/crypto/Base64.h"
#include "kestrova/crypto/Hkdf.h"

#include <sodium.h>

#include <algorithm>

namespace kestrova::crypto {

namespace {

constexpr std::size_t BodyColumns = 64;
// Bounds on what a header may hold, far above what any encryptor writes (168 bytes for one
// recipient), so that a hostile file cannot make the reader grow.
constexpr qsizetype LineLimit = 16 * 1024;
constexpr std::size_t HeaderLimit = 1024 * 1024;

[[noreturn]] void headerFailure() {
    throw AgeDecryptionError(AgeFailure::Header);
}

// readLine leaves out the LF when a line is too long or the input ends first, so this one test
// refuses both.
std::string lineText(const QByteArray& line) {
    if (!line.endsWith('\n'))
        headerFailure();
    return std::string(line.constData(), std::size_t(line.size() - 1));
}

// Splits at single spaces and refuses an empty piece, so a leading, trailing or doubled space
// fails. The result holds at least one argument, which lets callers read arguments[0] without a
// check.
std::vector<std::string> stanzaArguments(std::string_view rest) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = rest.find(' ', start);
        const std::string_view argument = rest.substr(start, space - start);
        const bool visible = std::all_of(argument.begin(), argument.end(),
                                         [](char c) { return c >= 0x21 && c <= 0x7E; });
        if (argument.empty() || !visible)
            headerFailure();
        arguments.emplace_back(argument);
        if (space == std::string_view::npos)
            return arguments;
        start = space + 1;
    }
}

// Body lines: full 64-column lines, then one shorter (maybe empty) line that ends the body.
std::vector<unsigned char> stanzaBody(AgeInput& input, std::string& header) {
    std::string encoded;
    for (;;) {
        const QByteArray line = input.readLine(LineLimit);
        const std::string text = lineText(line);
        header.append(line.constData(), std::size_t(line.size()));
        if (text.size() > BodyColumns || header.size() > HeaderLimit)
            headerFailure();
        // 32 bytes encode to 43 characters and end on their first line; 48 bytes fill exactly 64
        // columns, so an empty line must follow.
        encoded += text;
        if (text.size() < BodyColumns)
            break;
    }
    std::optional<std::vector<unsigned char>> body = decodeBase64(encoded);
    if (!body)
        headerFailure();
    return std::move(*body);
}

// The caller has already matched "--- ", so the text has the four characters skipped here. A
// 32-byte MAC is 256 bits, which takes 43 characters of six bits.
void readMacLine(const std::string& text, AgeHeader& header) {
    const std::string_view encoded = std::string_view(text).substr(4);
    const std::optional<std::vector<unsigned char>> mac = decodeBase64(encoded);
    if (encoded.size() != 43 || !mac || mac->size() != header.mac.size())
        headerFailure();
    std::copy(mac->begin(), mac->end(), header.mac.begin());
}

void macOf(const std::string& bytes, const FileKey& fileKey, unsigned char (&mac)[32]) {
    // The "header" label keeps this key apart from the payload key, which is drawn from the same
    // file key.
    const Secret<32> macKey = hkdfSha256(nullptr, 0, fileKey.data(), fileKey.size(), "header");
    hmacSha256(macKey, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mac);
}

} // namespace

AgeHeader readAgeHeader(AgeInput& input) {
    AgeHeader header;
    std::string& bytes = header.macInput;
    const QByteArray version = input.readLine(LineLimit);
    if (version.toStdString() != VersionLine)
        headerFailure();
    bytes += VersionLine;
    for (;;) {
        const QByteArray line = input.readLine(LineLimit);
        const std::string text = lineText(line);
        if (text.starts_with("--- ")) {
            if (header.stanzas.empty())
                headerFailure();
            // The MAC covers the dashes but not the space and value behind them, so only these
            // three characters are added.
            bytes += "---";
            readMacLine(text, header);
            return header;
        }
        if (!text.starts_with("-> ") || bytes.size() > HeaderLimit)
            headerFailure();
        bytes.append(line.constData(), std::size_t(line.size()));
        AgeStanza stanza;
        stanza.arguments = stanzaArguments(std::string_view(text).substr(3));
        // The body's lines are appended to the same bytes right after the argument line, which
        // keeps the MAC input in file order.
        stanza.body = stanzaBody(input, bytes);
        header.stanzas.push_back(std::move(stanza));
    }
}

void appendHeaderMac(std::string& header, const FileKey& fileKey) {
    // The dashes must be in place before the MAC is computed and the space must come after it, to
    // match what readAgeHeader collects.
    header += "---";
    unsigned char mac[32];
    macOf(header, fileKey, mac);
    header += ' ';
    appendBase64(header, mac, sizeof mac);
    header += '\n';
}

bool headerMacHolds(const AgeHeader& header, const FileKey& fileKey) {
    unsigned char mac[32];
    macOf(header.macInput, fileKey, mac);
    return crypto_verify_32(mac, header.mac.data()) == 0;
}

} // namespace kestrova::crypto
