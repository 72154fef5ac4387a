#pragma once

#include <QString>
#include <QStringView>

namespace kestrova::cloud {

// The name of an online backup's folder: the archive's file name, without its folder, with every
// ".zip" removed (letter case ignored).
QString onlineName(const QString& ozipname);

// Added to the name of each file of an encrypted online backup: "<name>.zip.age".
inline constexpr QStringView AgeSuffix = u".age";

} // namespace kestrova::cloud
