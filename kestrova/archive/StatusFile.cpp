#include "kestrova/archive/StatusFile.h"

#include "kestrova/platform/File.h"
#include "kestrova/platform/NameLookup.h"

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString statusFilePath(const QString& basedir) {
    return platform::resolveIgnoringCase(basedir, u"transit"_s);
}

void writestatus(const QString& basedir, int code) {
    platform::File file(statusFilePath(basedir), platform::File::Mode::Append);
    const QByteArray digits = QByteArray::number(code);
    file.write(digits.constData(), digits.size());
    file.flushToDisk(); // the host product may act on the digit at once
    file.close();
}

} // namespace kestrova::archive
