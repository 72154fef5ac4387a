/*
 * Reads a bounded start of a file, cuts the raw bytes at the first line break and decodes only
 * those left.
 */
#include "kestrova/platform/TextFile.h"

#include "kestrova/platform/File.h"

#include <QByteArray>
#include <QStringDecoder>

namespace kestrova::platform {

QString readFirstLine(const QString& path, qint64 maxBytes) {
    File file(path, File::Mode::Read);
    QByteArray bytes(qsizetype(maxBytes), Qt::Uninitialized);
    // Drops the uninitialized tail when fewer bytes were read.
    bytes.resize(qsizetype(file.read(bytes.data(), maxBytes)));
    return firstLine(std::move(bytes));
}

QString firstLine(QByteArray bytes) {
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype carriage = bytes.indexOf('\r');
    // The earlier break wins: "a\r\nb" has carriage 1 and end 2, leaving "a".
    if (carriage >= 0 && (end < 0 || carriage < end))
        bytes.truncate(carriage);
    else if (end >= 0)
        bytes.truncate(end);
    // A last character split by maxBytes stays pending in the decoder and gives no text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace kestrova::platform
