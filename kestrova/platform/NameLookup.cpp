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

// A name already in its case-folded form answers for that form by itself; another spelling is
// kept for its form unless an earlier one was.
void NameResolver::add(qsizetype folder, const QString& name, bool createdFile) {
    Key key{folder, name};
    if (const auto known = m_names.find(key); known != m_names.end()) {
        *known = *known || createdFile;
        return;
    }
    m_names.insert(key, createdFile);
    Key folded{folder, name.toCaseFolded()};
    if (folded.name != name && !m_names.contains(folded) && !m_byFoldedName.contains(folded))
        m_byFoldedName.insert(std::move(folded), name);
}

// The number of folder, listed when it is not known yet.
qsizetype NameResolver::listed(const QString& folder) {
    if (const auto known = m_folders.constFind(folder); known != m_folders.constEnd())
        return *known;
    const qsizetype number = m_folders.size();
    m_folders.insert(folder, number);
    for (const QString& entry : listFolder(QDir(folder)))
        add(number, entry);
    return number;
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

// Many names of one folder are asked for: one listing answers them all.
QString NameResolver::storedName(const QString& folder, const QString& name) {
    const qsizetype number = listed(folder);
    if (m_names.contains({number, name}))
        return name;
    Key folded{number, name.toCaseFolded()};
    if (const auto other = m_byFoldedName.constFind(folded); other != m_byFoldedName.constEnd())
        return *other;
    return m_names.contains(folded) ? folded.name : QString();
}

void NameResolver::created(const QString& path, Made made) {
    const bool file = made == Made::File;
    if (!path.startsWith(m_base + u'/'))
        return;
    // Mostly a new name in a folder already known: nothing above it to walk.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (const auto parent = m_folders.constFind(path.left(slash)); parent != m_folders.constEnd()) {
        add(*parent, path.mid(slash + 1), file);
        return;
    }
    QString folder = m_base;
    const QStringList parts = componentsOf(path.mid(m_base.size()));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const auto known = m_folders.constFind(folder);
        folder += u'/' + part;
        const bool last = i + 1 == parts.size();
        if (known == m_folders.constEnd() || (!last && m_names.contains({*known, part})))
            continue;
        add(*known, part, last && file);
        // A folder that was not there holds only what its user creates: nothing to list.
        if (!last)
            m_folders.insert(folder, m_folders.size());
    }
}

// The name at path, when known.
const bool* NameResolver::find(const QString& path) const {
    const qsizetype slash = path.lastIndexOf(u'/');
    // A folder never listed lies below one that was missing: nothing is in it.
    const auto folder = m_folders.constFind(path.left(slash));
    if (folder == m_folders.constEnd())
        return nullptr;
    const auto name = m_names.constFind({*folder, path.mid(slash + 1)});
    return name == m_names.constEnd() ? nullptr : &*name;
}

bool NameResolver::exists(const QString& path) const {
    return find(path) != nullptr;
}

bool NameResolver::createdFile(const QString& path) const {
    const bool* file = find(path);
    return file && *file;
}

} // namespace kestrova::platform
