/*
 * Cuts a path down to the backup's name by its text alone, without asking the disk.
 */
#include "kestrova/cloud/OnlineName.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

QString onlineName(const QString& ozipname) {
    // Without a separator both searches give -1, so the cut starts at 0.
    const qsizetype slash = std::max(ozipname.lastIndexOf(u'/'), ozipname.lastIndexOf(u'\\'));
    QString name = ozipname.mid(slash + 1);
    name.remove(u".zip"_s, Qt::CaseInsensitive);
    return name;
}

} // namespace kestrova::cloud
