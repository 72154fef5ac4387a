/*
 * Runs a program to its end through QProcess, with its error output merged into the standard
 * output and nothing to read, and returns the text and exit code.
 */
#include "ProgramStart.h"

#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

ProcessResult runHere(const QString& program, const QStringList& arguments,
                      const QString& workingFolder) {
    constexpr int RunLimitMs = 2 * 60 * 1000;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted()) {
        result.output = process.errorString();
        return result;
    }
    if (!process.waitForFinished(RunLimitMs)) {
        // The second wait lets the killed process really end before QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        result.output = u"no end within two minutes"_s;
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    // After a crash exitCode means nothing, so -1 stands in for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace kestrova::testing
