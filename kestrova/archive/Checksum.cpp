#include "kestrova/archive/Checksum.h"

#include "kestrova/platform/File.h"

#include <QCryptographicHash>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString sidecarPath(const QString& archivePath) {
    return archivePath + u".ini"_s;
}

QString md5Hex(const QString& path) {
    platform::File file(path, platform::File::Mode::Read);
    return md5Hex(file);
}

QString md5Hex(platform::File& file) {
    // Large blocks: a few hundred reads for a backup's archive, not tens of thousands.
    constexpr qint64 BlockSize = 256 * 1024;
    QCryptographicHash hash(QCryptographicHash::Md5);
    const auto block = std::make_unique_for_overwrite<char[]>(BlockSize);
    for (;;) {
        const qint64 n = file.read(block.get(), BlockSize);
        if (n <= 0)
            break;
        hash.addData(QByteArrayView(block.get(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace kestrova::archive
