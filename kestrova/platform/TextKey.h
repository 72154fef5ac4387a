#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <utility>

namespace kestrova::platform {

// A text as the key of a hash table. A key the table keeps owns its text; a key it is only asked
// for looks at text held elsewhere, so that a look-up copies nothing: a restore asks for every
// folder and name of its paths, and Qt's tables take no view of a text for a look-up.
class TextKey {
public:
    static TextKey kept(QString text) { return TextKey(std::move(text)); }
    // The text must outlive the key.
    static TextKey viewed(QStringView text) noexcept {
        TextKey key;
        key.m_view = text;
        return key;
    }

    // A copy or a move looks at the same characters: a QString's are never moved.
    TextKey(const TextKey&) = default;
    TextKey(TextKey&&) noexcept = default;
    TextKey& operator=(const TextKey&) = default;
    TextKey& operator=(TextKey&&) noexcept = default;

    QStringView view() const noexcept { return m_view; }

    friend bool operator==(const TextKey& a, const TextKey& b) noexcept {
        return a.m_view == b.m_view;
    }
    friend size_t qHash(const TextKey& key, size_t seed) noexcept {
        return qHash(key.m_view, seed);
    }

private:
    TextKey() = default;
    explicit TextKey(QString text) : m_owner(std::move(text)), m_view(m_owner) {}

    QString m_owner; // empty for a key only asked for
    QStringView m_view;
};

} // namespace kestrova::platform
