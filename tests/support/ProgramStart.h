#pragma once

#include "TestFiles.h"

namespace kestrova::testing {

// Starts the program on this machine and waits for its end (two minutes at most); one
// implementation per platform.
ProcessResult runHere(const QString& program, const QStringList& arguments,
                      const QString& workingFolder);

} // namespace kestrova::testing
