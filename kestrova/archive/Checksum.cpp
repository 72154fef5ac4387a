#include "kestrova/archive/Checksum.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/TextFile.h"

#include <QCryptographicHash>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString sidecarPath(const QString& archivePath) {
    return archivePath + u".ini"_s;
}

QString sidecarDigest(const QString& sidecarPath) {
    // A digest text is 32 characters of at most three UTF-8 bytes each.
    constexpr qint64 SidecarLineLimit = 4096;
    return maskchars(platform::readFirstLine(sidecarPath, SidecarLineLimit));
}

QString md5Hex(const QString& path) {
    // Large blocks: a few hundred reads for a backup's archive, not tens of thousands.
    constexpr qint64 BlockSize = 256 * 1024;
    platform::File file(path, platform::File::Mode::Read);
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
