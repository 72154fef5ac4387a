#pragma once

#include <QString>
#include <QStringView>

namespace kestrova::cloud {

// The name of an online backup's folder: the archive's file name, without its folder, with every
// ".zip" removed (letter case ignored).
QString onlineName(const QString& ozipname);

// Whether a name the service gave may become a local file or folder name: one part that Windows
// reads as itself. Not one holding "\\" or "/" (a path), ":" or a control character, not "." or
// "..", nor a device name, nor one ending with a dot or a space; never empty.
bool isUsableOnlineName(const QString& name);

// The local path of the service's name inside folder, as Windows finds it (letter case ignored).
// Throws platform::Error, before anything is touched, when the name is not usable or the path
// would not stay one level inside folder.
QString localPathOf(const QString& folder, const QString& name);

// Added to the name of each file of an encrypted online backup: "<name>.zip.age".
inline constexpr QStringView AgeSuffix = u".age";

} // namespace kestrova::cloud
