#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova::platform {

namespace {

QStringList listFolder(const QDir& dir) {
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Unsorted);
}

QStringList componentsOf(const QString& relative) {
    return QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
}

} // namespace

QString findNameIgnoringCase(const QString& folder, const QString& name) {
    if (name.isEmpty())
        return {};
    const QString stored = storedSpelling(folder, name);
    if (!stored.isEmpty())
        return stored;
    for (const QString& entry : listFolder(QDir(folder))) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// One path: a name the file system finds needs no listing.
QString resolveIgnoringCase(const QString& base, const QString& relative) {
    QString path = base;
    bool existing = true;
    for (const QString& part : componentsOf(relative)) {
        QString stored;
        if (existing)
            stored = findNameIgnoringCase(path, part);
        if (stored.isEmpty()) {
            existing = false;
            stored = part;
        }
        path += u'/' + stored;
    }
    return path;
}

NameResolver::NameResolver(QString base) : m_base(std::move(base)) {}

void NameResolver::Listing::add(const QString& name) {
    names.insert(name);
    const QString folded = name.toCaseFolded();
    if (!byFoldedName.contains(folded)) // an earlier spelling is kept
        byFoldedName.insert(folded, name);
}

QString NameResolver::resolve(const QString& relative) {
    QString path = m_base;
    bool existing = true;
    for (const QString& part : componentsOf(relative)) {
        QString stored;
        if (existing)
            stored = storedName(path, part);
        if (stored.isEmpty()) {
            existing = false;
            stored = part;
        }
        path += u'/' + stored;
    }
    return path;
}

QString NameResolver::storedName(const QString& folder, const QString& name) {
    // Many names of one folder are asked for: one listing answers them all.
    auto listing = m_listings.find(folder);
    if (listing == m_listings.end()) {
        listing = m_listings.insert(folder, {});
        for (const QString& entry : listFolder(QDir(folder)))
            listing->add(entry);
    }
    if (listing->names.contains(name))
        return name;
    return listing->byFoldedName.value(name.toCaseFolded());
}

void NameResolver::created(const QString& path) {
    if (!path.startsWith(m_base + u'/'))
        return;
    // Mostly a new name in a folder already known: nothing above it to walk.
    const qsizetype slash = path.lastIndexOf(u'/');
    const auto parent = m_listings.find(path.left(slash));
    if (parent != m_listings.end()) {
        const QString name = path.mid(slash + 1);
        if (!parent->names.contains(name))
            parent->add(name);
        return;
    }
    QString folder = m_base;
    const QStringList parts = componentsOf(path.mid(m_base.size()));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const auto listing = m_listings.find(folder);
        folder += u'/' + part;
        if (listing == m_listings.end() || listing->names.contains(part))
            continue;
        listing->add(part);
        // A folder that was not there holds only what its user creates: nothing to list.
        if (i + 1 < parts.size())
            m_listings.insert(folder, {});
    }
}

bool NameResolver::exists(const QString& path) const {
    const qsizetype slash = path.lastIndexOf(u'/');
    // A folder never listed lies below one that was missing: nothing is in it.
    const auto listing = m_listings.constFind(path.left(slash));
    return listing != m_listings.constEnd() && listing->names.contains(path.mid(slash + 1));
}

} // namespace kestrova::platform
