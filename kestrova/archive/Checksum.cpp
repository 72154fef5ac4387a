#include "kestrova/archive/Checksum.h"

#include "kestrova/platform/File.h"

#include <QCryptographicHash>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString sidecarPath(const QString& archivePath) {
    return archivePath + u".ini"_s;
}

QString md5Hex(const QString& path) {
    constexpr qint64 BlockSize = 4096;
    platform::File file(path, platform::File::Mode::Read);
    QCryptographicHash hash(QCryptographicHash::Md5);
    char block[BlockSize];
    for (;;) {
        const qint64 n = file.read(block, BlockSize);
        if (n <= 0)
            break;
        hash.addData(QByteArrayView(block, n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace kestrova::archive
