#pragma once

#include <QByteArray>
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

// zlib's inflate of a raw Deflate stream that must end exactly where its bytes do; a marker text
// when it does not.
QByteArray inflateRaw(const QByteArray& compressed, qsizetype expectedSize);

} // namespace kestrova::testing
