#include "kestrova/cloud/ContentHash.h"

#include "kestrova/platform/File.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace kestrova::cloud {

QString contentHash(const QString& localFile) {
    platform::File file(localFile, platform::File::Mode::Read);
    QCryptographicHash digests(QCryptographicHash::Sha256);
    QByteArray block(ContentHashBlockSize, Qt::Uninitialized);
    // A read returns less than a block only at the end of the file.
    for (;;) {
        const qint64 n = file.read(block.data(), ContentHashBlockSize);
        if (n > 0)
            digests.addData(QCryptographicHash::hash(QByteArrayView(block.constData(), n),
                                                     QCryptographicHash::Sha256));
        if (n < ContentHashBlockSize)
            break;
    }
    return QString::fromLatin1(digests.result().toHex());
}

} // namespace kestrova::cloud
