#pragma once

#include <QString>

namespace kestrova::cloud {

// The name of an online backup's folder: the archive's file name, without its folder, with every
// ".zip" removed (letter case ignored).
QString onlineName(const QString& ozipname);

} // namespace kestrova::cloud
