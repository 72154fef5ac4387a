#pragma once

#include "kestrova/crypto/AgeKeys.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova::cloud {

// Shown when the fifth line of the account file holds something that is not an age identity: an
// online backup or restore stops before its first request.
inline constexpr QStringView UnreadableKeyText =
    u"Erreur, la clé de chiffrement du fichier mvcloud.lic est illisible";

// The encryption key of the account, the fifth line of its file: none (no line, or an empty
// one), an age identity that turns the encryption of online backups on, or an unreadable line.
// The identity is a secret: it is never put into a message or a log.
class AccountKey {
public:
    enum class State { None, Identity, Unreadable };

    AccountKey() = default;
    explicit AccountKey(const crypto::AgeIdentity& identity) : m_identity(identity) {}
    // The key a plain fifth line stands for; the line's text is wiped afterwards.
    static AccountKey fromLine(QString& line);

    State state() const noexcept;
    bool encrypts() const noexcept { return m_identity.has_value(); }
    // The identity; only when encrypts().
    const crypto::AgeIdentity& identity() const { return *m_identity; }
    // Throws platform::Error with UnreadableKeyText when the line is not an identity: the check
    // an online backup or restore makes before anything else.
    void requireReadable() const;

private:
    std::optional<crypto::AgeIdentity> m_identity;
    bool m_unreadable = false;
};

// Overwrites a text that held a secret, when nothing else shares its characters.
void wipeText(QString& text) noexcept;

} // namespace kestrova::cloud
