#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrova::testing {

struct ToolResult {
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs the built mvcloud-lic with the arguments, input on its standard input.
ToolResult runTool(const QStringList& arguments, const QByteArray& input);

} // namespace kestrova::testing
