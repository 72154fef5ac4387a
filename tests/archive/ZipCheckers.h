#pragma once

#include <QString>
#include <QStringList>

// Independent readers of our archives: Python's zipfile and Info-ZIP's unzip.
namespace kestrova::testing {

struct PythonZipReport {
    bool ok = false;   // opened, and testzip() found no bad entry
    QStringList names; // in central directory order
    QString output;    // what Python said, for failure messages
};

PythonZipReport pythonZipCheck(const QString& archive);
// True when "unzip -t" accepts the archive; output receives what it said.
bool unzipTest(const QString& archive, QString* output = nullptr);

} // namespace kestrova::testing
