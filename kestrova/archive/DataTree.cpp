#include "kestrova/archive/DataTree.h"

#include <algorithm>

namespace kestrova::archive::datatree {

namespace {

// Asked for every entry of a restore: compared where the name lies, the lists made once.
bool sameName(QStringView name, const QStringList& names) {
    return std::any_of(names.begin(), names.end(), [&](const QString& candidate) {
        // Letter case aside, equal names are of equal length.
        return name.size() == candidate.size() && name.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

const QStringList& dataFolders() {
    static const QStringList names = folders();
    return names;
}

const QStringList& settings() {
    static const QStringList names = settingsFiles();
    return names;
}

} // namespace

bool holds(const QString& relative, bool isFolder) {
    const qsizetype slash = relative.indexOf(u'/');
    if (slash < 0)
        return sameName(relative, isFolder ? dataFolders() : settings());
    return inDataFolder(relative);
}

bool inDataFolder(const QString& relative) {
    const qsizetype slash = relative.indexOf(u'/');
    return slash > 0 && sameName(QStringView(relative).first(slash), dataFolders());
}

} // namespace kestrova::archive::datatree
