#pragma once

#include "kestrova/platform/TextKey.h"

#include <QHash>
#include <QHashFunctions>
#include <QString>

namespace kestrova::platform {

// The stored spelling of name when the file system finds it in folder by its own rule: exactly as
// given on Linux, ignoring letter case on Windows. Empty when it finds nothing.
QString storedSpelling(const QString& folder, const QString& name);

// The stored name of the entry of folder whose name equals name ignoring letter case (an exact
// match first), or an empty text when there is none.
QString findNameIgnoringCase(const QString& folder, const QString& name);

// Resolves relative (components separated by "/" or "\") below base as Windows would: each
// component names what exists ignoring letter case; a component that does not exist keeps the
// spelling given, and so do all after it.
QString resolveIgnoringCase(const QString& base, const QString& relative);

// Resolves many paths below one base folder as resolveIgnoringCase does, but reads each folder's
// listing at most once and keeps it, so thousands of names in one folder cost one listing, not
// one look-up each, and a folder it saw created costs none. Valid while nobody but its user
// changes the folders; the user tells it what it creates.
class NameResolver {
public:
    explicit NameResolver(QString base);

    QString resolve(const QString& relative);
    // Notes that the item at path, a result of resolve, now exists with its parent folders; a
    // file when told so.
    enum class Made { Folder, File };
    void created(const QString& path, Made made = Made::Folder);
    // Whether the item at path, a result of resolve, was there or has been created since.
    bool exists(QStringView path) const;
    // Whether its user created a file at path, a result of resolve.
    bool createdFile(QStringView path) const;

private:
    // A name in a folder the resolver knows, the folder by its number: one table for the names of
    // all folders, as a table for each of thousands of small folders would cost more than their
    // names.
    struct Key {
        qsizetype folder;
        TextKey name;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed) noexcept {
            return qHashMulti(seed, key.folder, key.name.view());
        }
    };
    static Key asked(qsizetype folder, QStringView name) noexcept {
        return {folder, TextKey::viewed(name)};
    }

    qsizetype listed(QStringView folder);
    void add(qsizetype folder, const QString& name, bool createdFile = false);
    const bool* find(QStringView path) const;
    // Empty when folder holds no such name.
    QStringView storedName(QStringView folder, QStringView name);

    QString m_base;
    QHash<TextKey, qsizetype> m_folders; // listed, or known to hold only what the user created
    QHash<Key, bool> m_names;            // true: a file its user created
    // The first spelling of each case-folded form, when that spelling is not the form itself.
    QHash<Key, QString> m_byFoldedName;
};

} // namespace kestrova::platform
