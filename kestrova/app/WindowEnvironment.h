#pragma once

#include "kestrova/archive/ArchiveName.h"
#include "kestrova/cloud/ServiceSettings.h"

#include <QString>

namespace kestrova::app {

// What the window takes from outside: main gives the production values, tests their own.
struct WindowEnvironment {
    // The folder of the Mirovel data tree: in production the folder of the executable.
    QString basedir;
    // The clock that dates the proposed archive names.
    archive::Clock clock = archive::systemClock;
    // The storage service's addresses, trusted authorities and upload sizes.
    cloud::ServiceSettings service;
};

} // namespace kestrova::app
