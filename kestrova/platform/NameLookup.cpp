#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova::platform {

QString findNameIgnoringCase(const QString& folder, const QString& name) {
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink())
        return name;
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

QString resolveIgnoringCase(const QString& base, const QString& relative) {
    QString path = base;
    bool existing = true;
    const QStringList parts =
        QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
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

} // namespace kestrova::platform
