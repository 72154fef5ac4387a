/*
 * Presents a plaintext file as its age encryption, readable at any offset without storing the
 * ciphertext. A read is served from a prefix built once (header, then payload nonce) and from
 * sealed chunks made on demand, of which only the latest is kept. Reading a dropped chunk again
 * seals it again, and its tag must equal the one remembered from the first time. Settling an
 * offset forgets the tags before it, after which those chunks can no longer be read.
 */
#include "kestrova/crypto/AgeEncryptingReader.h"

#include "kestrova/crypto/AgeX25519.h"
#include "kestrova/platform/Error.h"

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::crypto {

// Drawn once per encryption: the same three values must serve every read, or a repeated stretch
// would come out as different bytes.
AgeFileSecrets AgeFileSecrets::draw() {
    AgeFileSecrets secrets;
    randomBytes(secrets.fileKey.data(), secrets.fileKey.size());
    randomBytes(secrets.ephemeral.data(), secrets.ephemeral.size());
    randomBytes(secrets.nonce, sizeof secrets.nonce);
    return secrets;
}

// Members are initialised in the order the class declares them, so m_plaintext must precede
// m_plainSize, and m_plainSize must precede m_size. The size is fixed here: bytes appended to the
// file later are not read.
AgeEncryptingReader::AgeEncryptingReader(const QString& plaintextPath,
                                         const AgeRecipient& recipient,
                                         const AgeFileSecrets& secrets)
    : m_plaintext(plaintextPath, platform::File::Mode::Read), m_plainSize(m_plaintext.size()),
      m_size(encryptedSize(m_plainSize)), m_payloadKey(payloadKey(secrets.fileKey, secrets.nonce)) {
    const std::string header = writeX25519Header(recipient, secrets.fileKey, secrets.ephemeral);
    m_prefix = QByteArray(header.data(), qsizetype(header.size())) +
               QByteArray(reinterpret_cast<const char*>(secrets.nonce), sizeof secrets.nonce);
}

AgeEncryptingReader::~AgeEncryptingReader() {
    // The plaintext chunk is what the encryption hides.
    wipe(m_plainChunk.data(), std::size_t(m_plainChunk.size()));
}

namespace {

QString changedWhileSent(const QString& path) {
    return u"Erreur, le fichier « %1 » a changé pendant son envoi"_s.arg(path);
}

} // namespace

void AgeEncryptingReader::seal(qint64 chunk) {
    if (chunk < m_firstUnsettled)
        throw platform::Error(
            u"Erreur, le fichier « %1 » ne peut plus être relu pour son envoi"_s.arg(
                m_plaintext.path()));
    const qint64 start = chunk * ChunkSize;
    const qint64 size = std::min(ChunkSize, m_plainSize - start);
    m_plainChunk.resize(size);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = m_plaintext.readAt(start + done, m_plainChunk.data() + done, size - done);
        // The file has become shorter than it was when opened, so the announced size can no longer
        // be met.
        if (n <= 0)
            throw platform::Error(changedWhileSent(m_plaintext.path()));
        done += n;
    }
    m_sealedChunk.resize(size + TagSize);
    const bool final = chunk == chunkCount(m_plainSize) - 1;
    // Cleared before the buffer is overwritten and set again only once the tag check has passed;
    // otherwise a read after a failure would hand out the rejected bytes.
    m_sealedIndex = -1;
    sealChunk(m_payloadKey, quint64(chunk), final,
              reinterpret_cast<const unsigned char*>(m_plainChunk.constData()), std::size_t(size),
              reinterpret_cast<unsigned char*>(m_sealedChunk.data()));
    checkUnchanged(chunk);
    m_sealedIndex = chunk;
}

// The chunk's tag authenticates its ciphertext under a key and nonce fixed for this chunk: other
// plaintext gives another tag. Compared before any byte of the new sealing is handed out, so a
// ciphertext of other plaintext under the same nonce never leaves the reader; and it costs nothing
// beyond the sealing, where a digest of the plaintext cost more than the sealing itself.
void AgeEncryptingReader::checkUnchanged(qint64 chunk) {
    const QByteArray tag = m_sealedChunk.right(TagSize);
    const auto known = m_tags.constFind(chunk);
    if (known == m_tags.cend())
        m_tags.insert(chunk, tag);
    else if (*known != tag)
        throw platform::Error(changedWhileSent(m_plaintext.path()));
}

void AgeEncryptingReader::settle(qint64 offset) {
    // Rounds down to whole chunks: an offset two and a half sealed chunks past the prefix gives 2,
    // so chunks 0 and 1 are given up and chunk 2 stays readable. An offset inside the prefix gives
    // zero or less.
    const qint64 settled = (offset - m_prefix.size()) / SealedChunkSize;
    if (settled <= m_firstUnsettled)
        return;
    m_firstUnsettled = settled;
    m_tags.removeIf([settled](const auto& tag) { return tag.key() < settled; });
    // Without this, a settled chunk still in the buffer would be served without reaching the
    // refusal in seal.
    if (m_sealedIndex < settled)
        m_sealedIndex = -1;
}

qint64 AgeEncryptingReader::read(qint64 offset, char* buffer, qint64 length) {
    if (offset < 0 || length <= 0 || offset >= m_size)
        return 0;
    const qint64 end = std::min(m_size, offset + length);
    qint64 position = offset;
    while (position < end) {
        const char* source = nullptr;
        qint64 available = 0;
        if (position < m_prefix.size()) {
            source = m_prefix.constData() + position;
            available = m_prefix.size() - position;
        } else {
            const qint64 payload = position - m_prefix.size();
            const qint64 chunk = payload / SealedChunkSize;
            if (chunk != m_sealedIndex)
                seal(chunk);
            const qint64 within = payload % SealedChunkSize;
            source = m_sealedChunk.constData() + within;
            available = m_sealedChunk.size() - within;
        }
        // One pass stops at the end of the prefix or chunk; the loop goes on into the next.
        const qint64 n = std::min(available, end - position);
        std::memcpy(buffer + (position - offset), source, std::size_t(n));
        position += n;
    }
    return end - offset;
}

void encryptAgeFile(const QString& plaintextPath, const QString& agePath,
                    const AgeRecipient& recipient) {
    AgeEncryptingReader reader(plaintextPath, recipient);
    platform::File out(agePath, platform::File::Mode::CreateTruncate);
    QByteArray block(SealedChunkSize, Qt::Uninitialized);
    // The prefix shifts blocks against chunks, so a block usually spans two; the kept chunk
    // supplies the start of the next block, and each is sealed once.
    for (qint64 offset = 0; offset < reader.size(); offset += block.size()) {
        const qint64 n = reader.read(offset, block.data(), block.size());
        out.write(block.constData(), n);
    }
    out.close();
}

} // namespace kestrova::crypto
