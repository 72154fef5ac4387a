/*
 * Converts the whole list to UTF-8 before the file is opened and truncated, and returns early on
 * an empty list, so no empty file is written.
 */
#include "kestrova/archive/ReasonList.h"

#include "kestrova/platform/File.h"

#include <QFile>

namespace kestrova::archive {

void writeReasonList(const QString& path, const QString& lines) {
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    const QByteArray bytes = lines.toUtf8();
    platform::File list(path, platform::File::Mode::CreateTruncate);
    list.write(bytes.constData(), bytes.size());
    list.close();
}

} // namespace kestrova::archive
