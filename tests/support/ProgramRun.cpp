#include "ProgramStart.h"
#include "TestHost.h"

#include <QJsonArray>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

// A Windows program (the tool under test) starts here; a Linux reader or tool goes to the test
// host when there is one, as under Wine, where a test cannot wait on a Linux program.
ProcessResult run(const QString& program, const QStringList& arguments,
                  const QString& workingFolder) {
    if (program.endsWith(u".exe"_s, Qt::CaseInsensitive) || !testhost::available())
        return runHere(program, arguments, workingFolder);
    ProcessResult result;
    try {
        const QJsonObject reply =
            testhost::call(u"/run"_s, {{u"program"_s, program},
                                       {u"arguments"_s, QJsonArray::fromStringList(arguments)},
                                       {u"folder"_s, workingFolder}});
        result.exitCode = reply.value("exit_code"_L1).toInt(-1);
        result.output = reply.value("output"_L1).toString();
    } catch (const std::runtime_error& error) {
        result.output = QString::fromStdString(error.what());
    }
    return result;
}

} // namespace kestrova::testing
