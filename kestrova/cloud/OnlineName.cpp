/*
 * Derives an online folder name from an archive path, and turns names from the service into local
 * paths, refusing those that would not sit directly inside the target folder.
 */
#include "kestrova/cloud/OnlineName.h"

#include "kestrova/archive/EntryPath.h"
#include "kestrova/cloud/CloudErrorText.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/NameLookup.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

QString onlineName(const QString& ozipname) {
    // Without a separator both searches give -1, so mid(0) keeps the whole text.
    const qsizetype slash = std::max(ozipname.lastIndexOf(u'/'), ozipname.lastIndexOf(u'\\'));
    QString name = ozipname.mid(slash + 1);
    name.remove(u".zip"_s, Qt::CaseInsensitive);
    return name;
}

bool isUsableOnlineName(const QString& name) {
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
           !name.contains(u'\\') && !archive::windowsReadsAsSomethingElse(name);
}

QString localPathOf(const QString& folder, const QString& name) {
    if (isUsableOnlineName(name)) {
        const QString path = platform::resolveIgnoringCase(folder, name);
        // A second check, on the resolved path itself: for folder /b, /b/x passes, while /b/x/y
        // and /bc/x do not.
        const QString inside = QDir::cleanPath(folder) + u'/';
        const QString cleaned = QDir::cleanPath(path);
        if (cleaned.startsWith(inside) && !cleaned.mid(inside.size()).contains(u'/'))
            return path;
    }
    throw platform::Error(errortext::serviceNameUnusable(name));
}

} // namespace kestrova::cloud
