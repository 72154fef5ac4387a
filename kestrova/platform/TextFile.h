#pragma once

#include <QByteArray>
#include <QString>

#include <QtGlobal>

namespace kestrova::platform {

// The first line of an existing UTF-8 text file: its bytes up to the first carriage return or line
// feed, or to the end of the file, but no more than maxBytes of them. A byte-order mark is not
// skipped: it stays in the text as U+FEFF. Throws Error when the file cannot be opened or read.
QString readFirstLine(const QString& path, qint64 maxBytes);
// The same of the first bytes of such a file.
QString firstLine(QByteArray bytes);

} // namespace kestrova::platform
