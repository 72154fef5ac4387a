/*
 * Reads a benchmark's options and runs programs as children under /usr/bin/time. Wall time comes
 * from a timer here, while memory and processor time come from the line that tool adds to standard
 * error.
 */
#include "BenchTools.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::bench {

// Switches are removed before positions are read, which relies on the members' declaration order:
// "--settle /w 50" still gives folder /w and size 50.
BenchArguments::BenchArguments(QStringList arguments)
    : m_smallFiles(arguments.removeAll(u"--small-files"_s) > 0),
      m_settle(arguments.removeAll(u"--settle"_s) > 0),
      m_work(arguments.size() > 1 && !arguments[1].isEmpty() ? arguments[1] : m_temporary.path()),
      m_megabytes(arguments.size() > 2 ? arguments[2].toLongLong() : 300) {}

void settle(const QString& folder) {
    runTool(u"sync"_s, {}, folder);
    QThread::sleep(65);
}

Measured runTool(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(u"/usr/bin/time"_s, QStringList{u"-f"_s, u"%M %U %S"_s, program} + arguments);
    // -1 lifts the default limit of 30 seconds.
    process.waitForFinished(-1);
    Measured measured;
    measured.seconds = double(timer.nsecsElapsed()) / 1e9;
    measured.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    // The figures follow whatever the program itself wrote to standard error, hence the last line;
    // without three fields they stay 0.
    const QList<QByteArray> figures =
        lines.isEmpty() ? QList<QByteArray>() : lines.last().split(' ');
    if (figures.size() == 3) {
        measured.peakKiB = figures[0].toLong();
        measured.cpuSeconds = figures[1].toDouble() + figures[2].toDouble();
    }
    measured.output = process.readAllStandardOutput();
    return measured;
}

long peakKiB(int who) {
    struct rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

} // namespace kestrova::bench
