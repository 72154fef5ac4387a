#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrova::bench {

struct Measured {
    double seconds = 0;
    long peakKiB = 0;
    int exitCode = -1;
    QByteArray output; // what the program wrote to its standard output
};

// Runs a program to its end under /usr/bin/time, which reports the program's own peak memory.
Measured runTool(const QString& program, const QStringList& arguments, const QString& folder);

// The peak resident memory of RUSAGE_SELF or RUSAGE_CHILDREN so far, in KiB.
long peakKiB(int who);

} // namespace kestrova::bench
