/*
 * Computes the storage service's content hash in two levels, for bytes handed over in pieces or
 * for a local file. add feeds one OpenSSL context, restarted at each 4 MiB boundary, and every
 * closed block leaves its digest in m_digests; finish then hashes that list.
 */
#include "kestrova/cloud/ContentHash.h"

#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <algorithm>

namespace kestrova::cloud {

namespace {

constexpr int Sha256Bytes = 32;

void check(int openSslResult) {
    if (openSslResult != 1)
        throw platform::Error(platform::errortext::outOfMemory());
}

} // namespace

void ContentHasher::ContextFree::operator()(evp_md_ctx_st* context) const noexcept {
    EVP_MD_CTX_free(context);
}

ContentHasher::ContentHasher() : m_block(EVP_MD_CTX_new()) {
    if (!m_block)
        throw platform::Error(platform::errortext::outOfMemory());
    startBlock();
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::startBlock() {
    check(EVP_DigestInit_ex(m_block.get(), EVP_sha256(), nullptr));
    m_inBlock = 0;
}

void ContentHasher::endBlock() {
    unsigned char digest[Sha256Bytes];
    check(EVP_DigestFinal_ex(m_block.get(), digest, nullptr));
    m_digests.append(reinterpret_cast<const char*>(digest), Sha256Bytes);
    startBlock();
}

void ContentHasher::add(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        // Cuts the piece at the block's end: with 3 MiB already in the block, 2 MiB more give 1
        // MiB to close it and 1 MiB to open the next.
        const qsizetype take =
            qsizetype(std::min<qint64>(bytes.size(), ContentHashBlockSize - m_inBlock));
        check(EVP_DigestUpdate(m_block.get(), bytes.constData(), size_t(take)));
        m_inBlock += take;
        bytes = bytes.sliced(take);
        if (m_inBlock == ContentHashBlockSize)
            endBlock();
    }
}

QString ContentHasher::finish() {
    // Closes a partly filled block: 9 MiB give three digests, 8 MiB two. Without the test, 8 MiB
    // would gain the digest of an empty block.
    if (m_inBlock > 0)
        endBlock();
    unsigned char digest[Sha256Bytes];
    check(EVP_Digest(m_digests.constData(), size_t(m_digests.size()), digest, nullptr, EVP_sha256(),
                     nullptr));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), Sha256Bytes).toHex());
}

void ContentHasher::reset() {
    m_digests.clear();
    startBlock();
}

QString contentHash(const QString& localFile) {
    platform::File file(localFile, platform::File::Mode::Read);
    ContentHasher hasher;
    QByteArray buffer(qsizetype(MiB), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        hasher.add(QByteArrayView(buffer.constData(), qsizetype(n)));
        // A short read is taken as the end; a file of exactly 1 MiB needs a second read, of 0
        // bytes.
        if (n < buffer.size())
            break;
    }
    return hasher.finish();
}

} // namespace kestrova::cloud
