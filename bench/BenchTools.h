#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrova::bench {

struct Measured {
    double seconds = 0;
    long peakKiB = 0;
    int exitCode = -1;
    QByteArray output;     // what the program wrote to its standard output
    double cpuSeconds = 0; // user and system time of the program
};

// The quickest of a program's runs; failed once any of them failed.
struct Best {
    Measured best{1e9, 0, 0, {}};
    bool failed = false;
    void take(const Measured& run) {
        failed = failed || run.exitCode != 0;
        if (run.seconds < best.seconds)
            best = run;
    }
};

// A benchmark's command line: the work folder (first argument, a temporary folder by default) and
// the size of the data in MB (second argument, 300 by default); "--small-files" anywhere asks for
// the tree of 50,000 small files instead of the mixed one of that size.
class BenchArguments {
public:
    explicit BenchArguments(QStringList arguments);
    const QString& work() const { return m_work; }
    qint64 megabytes() const { return m_megabytes; }
    bool smallFiles() const { return m_smallFiles; }
    // "--settle": wait a minute once the tree is made, see settle().
    bool settles() const { return m_settle; }

private:
    QTemporaryDir m_temporary;
    bool m_smallFiles;
    bool m_settle;
    QString m_work;
    qint64 m_megabytes;
};

// Writes back what is pending and waits 65 s. A file system without a journal (ext4 without one)
// passes over the inodes freed in the last minute when it makes new files, one lookup each: a run
// that copies right after a tree was removed pays for thousands of them, where a practice's data
// tree was not made the minute before its backup.
void settle(const QString& folder);

// Runs a program to its end under /usr/bin/time, which reports the program's own peak memory.
Measured runTool(const QString& program, const QStringList& arguments, const QString& folder);

// The peak resident memory of RUSAGE_SELF or RUSAGE_CHILDREN so far, in KiB.
long peakKiB(int who);

} // namespace kestrova::bench
