#include "kestrova/archive/DataTree.h"

#include <algorithm>

namespace kestrova::archive::datatree {

namespace {

bool sameName(const QString& name, const QStringList& names) {
    return std::any_of(names.begin(), names.end(), [&](const QString& candidate) {
        return name.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

bool holds(const QString& relative, bool isFolder) {
    const qsizetype slash = relative.indexOf(u'/');
    if (slash < 0)
        return isFolder ? sameName(relative, folders()) : sameName(relative, settingsFiles());
    return inDataFolder(relative);
}

bool inDataFolder(const QString& relative) {
    const qsizetype slash = relative.indexOf(u'/');
    return slash > 0 && sameName(relative.left(slash), folders());
}

} // namespace kestrova::archive::datatree
