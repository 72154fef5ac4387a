#include "ToolRun.h"

#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

ToolResult runTool(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KESTROVA_MVCLOUD_LIC), arguments);
    ToolResult result;
    if (!process.waitForStarted()) {
        result.abnormal = u"not started: "_s + process.errorString();
        return result;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        result.abnormal = u"not ended in time: "_s + process.errorString();
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    else
        result.abnormal = u"ended abnormally, code 0x%1: %2"_s.arg(
            QString::number(quint32(process.exitCode()), 16), process.errorString());
#ifdef _WIN32
    // Into a pipe the tool writes UTF-8, whatever the code page, and the C library's text mode
    // ends its lines with CR LF, as Windows' text files are.
    result.output = QString::fromUtf8(process.readAll()).replace(u"\r\n"_s, u"\n"_s);
#else
    result.output = QString::fromLocal8Bit(process.readAll());
#endif
    return result;
}

} // namespace kestrova::testing
