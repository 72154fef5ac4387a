#include "kestrova/cloud/ContentHash.h"

#include "kestrova/platform/File.h"

#include <QByteArray>

#include <algorithm>

namespace kestrova::cloud {

void ContentHasher::add(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qsizetype take =
            qsizetype(std::min<qint64>(bytes.size(), ContentHashBlockSize - m_inBlock));
        m_block.addData(bytes.first(take));
        m_inBlock += take;
        bytes = bytes.sliced(take);
        if (m_inBlock == ContentHashBlockSize) {
            m_digests.append(m_block.result());
            m_block.reset();
            m_inBlock = 0;
        }
    }
}

QString ContentHasher::finish() {
    if (m_inBlock > 0) {
        m_digests.append(m_block.result());
        m_block.reset();
        m_inBlock = 0;
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(m_digests, QCryptographicHash::Sha256).toHex());
}

void ContentHasher::reset() {
    m_digests.clear();
    m_block.reset();
    m_inBlock = 0;
}

QString contentHash(const QString& localFile) {
    platform::File file(localFile, platform::File::Mode::Read);
    ContentHasher hasher;
    QByteArray buffer(qsizetype(MiB), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        hasher.add(QByteArrayView(buffer.constData(), qsizetype(n)));
        if (n < buffer.size())
            break;
    }
    return hasher.finish();
}

} // namespace kestrova::cloud
