#pragma once

#include "kestrova/archive/ArchiveName.h"

#include <QString>

namespace kestrova::app {

// What the window takes from outside: main gives the production values, tests their own.
struct WindowEnvironment {
    // The folder of the Mirovel data tree: in production the folder of the executable.
    QString basedir;
    // The clock that dates the proposed archive names.
    archive::Clock clock = archive::systemClock;
};

} // namespace kestrova::app
