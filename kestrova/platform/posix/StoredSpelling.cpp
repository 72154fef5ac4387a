#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova::platform {

// Linux compares names exactly: a name it finds is spelled as given. A dangling link counts.
QString storedSpelling(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return name;
    return {};
}

} // namespace kestrova::platform
