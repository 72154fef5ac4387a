#include "kestrova/platform/NameLookup.h"

#include "kestrova/platform/PathParts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kestrova::platform {

namespace {

QStringList listFolder(const QDir& dir) {
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDir::Unsorted);
}

// The case-folded form of name, or a null text when name is in that form already, as most names
// are: no copy is made to find that out for plain ASCII.
QString foldedIfOther(QStringView name) {
    const bool folded = std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x80 && (c < u'A' || c > u'Z');
    });
    if (folded)
        return {};
    QString form = name.toString().toCaseFolded();
    return form == name ? QString() : form;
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
    for (const QStringView part : pathParts(relative)) {
        QString stored;
        if (existing)
            stored = findNameIgnoringCase(path, part.toString());
        if (stored.isEmpty()) {
            existing = false;
            stored = part.toString();
        }
        path += u'/' + stored;
    }
    return path;
}

NameResolver::NameResolver(QString base) : m_base(std::move(base)) {}

// A name already in its case-folded form answers for that form by itself; another spelling is
// kept for its form unless an earlier one was.
void NameResolver::add(qsizetype folder, const QString& name, bool createdFile) {
    if (const auto known = m_names.find(asked(folder, name)); known != m_names.end()) {
        *known = *known || createdFile;
        return;
    }
    m_names.insert({folder, TextKey::kept(name)}, createdFile);
    QString folded = foldedIfOther(name);
    if (folded.isNull())
        return;
    if (const Key form = asked(folder, folded);
        !m_names.contains(form) && !m_byFoldedName.contains(form))
        m_byFoldedName.insert({folder, TextKey::kept(std::move(folded))}, name);
}

// The number of folder, listed when it is not known yet.
qsizetype NameResolver::listed(QStringView folder) {
    if (const auto known = m_folders.constFind(TextKey::viewed(folder));
        known != m_folders.constEnd())
        return *known;
    const qsizetype number = m_folders.size();
    const QString path = folder.toString();
    m_folders.insert(TextKey::kept(path), number);
    for (const QString& entry : listFolder(QDir(path)))
        add(number, entry);
    return number;
}

// Built in one piece, each part looked up where it lies: a restore resolves every entry's path.
QString NameResolver::resolve(const QString& relative) {
    QString path;
    path.reserve(m_base.size() + relative.size() + 1);
    path.append(m_base);
    bool existing = true;
    for (const QStringView part : pathParts(relative)) {
        QStringView stored;
        if (existing)
            stored = storedName(path, part);
        if (stored.isEmpty()) {
            existing = false;
            stored = part;
        }
        path.append(u'/').append(stored);
    }
    return path;
}

// Many names of one folder are asked for: one listing answers them all. What it gives lies in the
// tables, valid until they change.
QStringView NameResolver::storedName(QStringView folder, QStringView name) {
    const qsizetype number = listed(folder);
    if (m_names.contains(asked(number, name)))
        return name;
    const QString folded = foldedIfOther(name);
    const QStringView form = folded.isNull() ? name : QStringView(folded);
    if (const auto other = m_byFoldedName.constFind(asked(number, form));
        other != m_byFoldedName.constEnd())
        return *other;
    if (folded.isNull())
        return {};
    const auto stored = m_names.constFind(asked(number, form));
    return stored == m_names.constEnd() ? QStringView() : stored.key().name.view();
}

void NameResolver::created(const QString& path, Made made) {
    const bool file = made == Made::File;
    if (path.size() <= m_base.size() || !path.startsWith(m_base) || path[m_base.size()] != u'/')
        return;
    // Mostly a new name in a folder already known: nothing above it to walk.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (const auto parent = m_folders.constFind(TextKey::viewed(QStringView(path).first(slash)));
        parent != m_folders.constEnd()) {
        add(*parent, path.sliced(slash + 1), file);
        return;
    }
    QString folder = m_base;
    const PathParts parts = pathParts(QStringView(path).sliced(m_base.size()));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        const auto known = m_folders.constFind(TextKey::viewed(folder));
        folder.append(u'/').append(part);
        const bool last = i + 1 == parts.size();
        if (known == m_folders.constEnd() || (!last && m_names.contains(asked(*known, part))))
            continue;
        add(*known, part.toString(), last && file);
        // A folder that was not there holds only what its user creates: nothing to list.
        if (!last)
            m_folders.insert(TextKey::kept(folder), m_folders.size());
    }
}

// The name at path, when known.
const bool* NameResolver::find(QStringView path) const {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return nullptr;
    // A folder never listed lies below one that was missing: nothing is in it.
    const auto folder = m_folders.constFind(TextKey::viewed(path.first(slash)));
    if (folder == m_folders.constEnd())
        return nullptr;
    const auto name = m_names.constFind(asked(*folder, path.sliced(slash + 1)));
    return name == m_names.constEnd() ? nullptr : &*name;
}

bool NameResolver::exists(QStringView path) const {
    return find(path) != nullptr;
}

bool NameResolver::createdFile(QStringView path) const {
    const bool* file = find(path);
    return file && *file;
}

} // namespace kestrova::platform
