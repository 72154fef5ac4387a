#pragma once

#include <QString>

namespace kestrova::platform {

// Deletes folder with all it holds, contents before their folder; an item that cannot be deleted
// is passed over without an error. Symbolic links are removed, never followed.
void deleteFolder(const QString& folder);

} // namespace kestrova::platform
