/*
 * Hashes files with MD5 and reads back the digest text kept beside them in masked form. Both
 * md5Hex overloads end in the same loop, which feeds an Md5 block by block and then calls finish
 * once. sidecarDigest hashes nothing: it unmasks the stored line, which can then be compared with
 * md5Hex's result.
 */
#include "kestrova/archive/Checksum.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/ErrorText.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/TextFile.h"

#include <openssl/evp.h>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

QString sidecarPath(const QString& archivePath) {
    return archivePath + u".ini"_s;
}

namespace {

void check(int openSslResult) {
    if (openSslResult != 1)
        throw platform::Error(platform::errortext::outOfMemory());
}

} // namespace

void Md5::ContextFree::operator()(evp_md_ctx_st* context) const noexcept {
    EVP_MD_CTX_free(context);
}

Md5::Md5() : m_context(EVP_MD_CTX_new()) {
    if (!m_context)
        throw platform::Error(platform::errortext::outOfMemory());
    // A throw here skips ~Md5, but m_context is already built and frees the context itself.
    check(EVP_DigestInit_ex(m_context.get(), EVP_md5(), nullptr));
}

Md5::~Md5() = default;

void Md5::add(QByteArrayView bytes) {
    check(EVP_DigestUpdate(m_context.get(), bytes.data(), size_t(bytes.size())));
}

QString Md5::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // MD5 fills 16 bytes of the buffer, which toHex turns into 32 digits.
    check(EVP_DigestFinal_ex(m_context.get(), digest, &size));
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), qsizetype(size)).toHex());
}

QString sidecarDigest(const QString& sidecarPath) {
    // The mask is its own inverse: a stored U+4B1D comes back as '0', since 0x4B1D xor 0x4B2D is
    // 0x30.
    return maskchars(platform::readFirstLine(sidecarPath, SidecarLineLimit));
}

QString md5Hex(const QString& path) {
    platform::File file(path, platform::File::Mode::Read);
    return md5Hex(file);
}

QString md5Hex(platform::File& file) {
    // Large blocks: a few hundred reads for a backup's archive, not tens of thousands.
    constexpr qint64 BlockSize = 256 * 1024;
    Md5 hash;
    const auto block = std::make_unique_for_overwrite<char[]>(BlockSize);
    for (;;) {
        const qint64 n = file.read(block.get(), BlockSize);
        if (n <= 0)
            break;
        hash.add(QByteArrayView(block.get(), n));
    }
    return hash.finish();
}

} // namespace kestrova::archive
