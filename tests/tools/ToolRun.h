#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrova::testing {

struct ToolResult {
    int exitCode = -1;
    QString output; // standard output and error together
    // Why there is no exit code, when there is none: it did not start, did not end in time, or
    // ended abnormally (with the system's code).
    QString abnormal;
};

// Runs the built mvcloud-lic with the arguments, input on its standard input.
ToolResult runTool(const QStringList& arguments, const QByteArray& input);

} // namespace kestrova::testing
