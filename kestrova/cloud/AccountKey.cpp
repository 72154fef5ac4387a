#include "kestrova/cloud/AccountKey.h"

#include "kestrova/crypto/Secret.h"
#include "kestrova/platform/Error.h"

namespace kestrova::cloud {

AccountKey AccountKey::fromLine(QString& line) {
    AccountKey key;
    if (line.isEmpty())
        return key;
    crypto::SecretText ascii;
    // Anything longer than the room kept for it is no identity (74 characters) either.
    if (std::size_t(line.size()) < crypto::SecretText::Capacity) {
        for (const QChar c : line)
            ascii.text() += c.unicode() < 0x80 ? char(c.unicode()) : '\x7F';
        key.m_identity = crypto::AgeIdentity::parse(ascii.text());
    }
    key.m_unreadable = !key.m_identity;
    wipeText(line);
    return key;
}

AccountKey::State AccountKey::state() const noexcept {
    if (m_identity)
        return State::Identity;
    return m_unreadable ? State::Unreadable : State::None;
}

void AccountKey::requireReadable() const {
    if (m_unreadable)
        throw platform::Error(UnreadableKeyText.toString());
}

void wipeText(QString& text) noexcept {
    // A shared text would be copied by data(), and the copy wiped: only a lone one is.
    if (!text.isDetached()) {
        text.clear();
        return;
    }
    crypto::wipe(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace kestrova::cloud
