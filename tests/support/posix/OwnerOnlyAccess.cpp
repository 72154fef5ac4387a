#include "OwnerOnlyAccess.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

QString ownerOnlyAccessFault(const QString& path) {
    // Owner, group and others, without the bits only Qt reports (the user's own view).
    const QFileDevice::Permissions permissions =
        QFile::permissions(path) & QFileDevice::Permissions(0x7077);
    if (permissions == (QFile::ReadOwner | QFile::WriteOwner))
        return {};
    return u"permissions 0x%1, not 0x6000"_s.arg(int(permissions), 4, 16, QChar(u'0'));
}

} // namespace kestrova::testing
