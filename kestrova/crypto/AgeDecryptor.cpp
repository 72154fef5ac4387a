#include "kestrova/crypto/AgeDecryptor.h"

#include "kestrova/crypto/AgeStream.h"
#include "kestrova/crypto/AgeX25519.h"
#include "kestrova/platform/File.h"

#include <QFile>

#include <utility>

namespace kestrova::crypto {

namespace {

[[noreturn]] void payloadFailure() {
    throw AgeDecryptionError(AgeFailure::Payload);
}

Secret<32> openHeader(AgeInput& input, const AgeIdentity& identity) {
    const AgeHeader header = readAgeHeader(input);
    const FileKey fileKey = unwrapFileKey(header, identity);
    if (!headerMacHolds(header, fileKey))
        throw AgeDecryptionError(AgeFailure::Hmac);
    unsigned char nonce[PayloadNonceSize];
    if (input.read(reinterpret_cast<char*>(nonce), sizeof nonce) != sizeof nonce)
        throw AgeDecryptionError(AgeFailure::Header);
    return payloadKey(fileKey, nonce);
}

// The payload's chunks, each opened before its plaintext is written; a chunk is the final one
// exactly when nothing follows it, which one chunk read ahead tells.
class PayloadReader {
public:
    PayloadReader(AgeInput& input, const Secret<32>& key, const WriteAll& output)
        : m_input(input), m_key(key), m_output(output) {}
    ~PayloadReader() { wipe(m_plain.data(), std::size_t(m_plain.size())); }
    PayloadReader(const PayloadReader&) = delete;
    PayloadReader& operator=(const PayloadReader&) = delete;

    void run() {
        qsizetype size = m_input.read(m_current.data(), SealedChunkSize);
        for (quint64 counter = 0;; ++counter) {
            const qsizetype next =
                size < SealedChunkSize ? 0 : m_input.read(m_next.data(), SealedChunkSize);
            release(counter, next == 0, size);
            if (next == 0)
                return;
            std::swap(m_current, m_next);
            size = next;
        }
    }

private:
    void release(quint64 counter, bool final, qsizetype size) {
        if (size < TagSize)
            payloadFailure();
        const qsizetype plainSize = size - TagSize;
        // Only an empty payload ends with an empty chunk.
        if (final && plainSize == 0 && counter > 0)
            payloadFailure();
        if (open(counter, final, size)) {
            m_output(m_plain.constData(), plainSize);
            return;
        }
        // A full chunk that opens only with the other flag is sound but in the wrong place: the
        // end of the file with bytes after it, or a file cut after a whole chunk. Its plaintext
        // goes out, as the format's reference decryptor does, then the file is refused.
        if (size == SealedChunkSize && open(counter, !final, size))
            m_output(m_plain.constData(), plainSize);
        payloadFailure();
    }

    bool open(quint64 counter, bool final, qsizetype size) {
        return openChunk(m_key, counter, final,
                         reinterpret_cast<const unsigned char*>(m_current.constData()),
                         std::size_t(size), reinterpret_cast<unsigned char*>(m_plain.data()));
    }

    AgeInput& m_input;
    const Secret<32>& m_key;
    const WriteAll& m_output;
    QByteArray m_current{SealedChunkSize, Qt::Uninitialized};
    QByteArray m_next{SealedChunkSize, Qt::Uninitialized};
    QByteArray m_plain{ChunkSize, Qt::Uninitialized};
};

} // namespace

void decryptAge(const ReadSome& input, const WriteAll& output, const AgeIdentity& identity) {
    AgeInput in(input);
    const Secret<32> key = openHeader(in, identity);
    PayloadReader(in, key, output).run();
}

void decryptAgeFile(const QString& agePath, const QString& plaintextPath,
                    const AgeIdentity& identity) {
    platform::File in(agePath, platform::File::Mode::Read);
    try {
        platform::File out(plaintextPath, platform::File::Mode::CreateTruncate);
        decryptAge([&](char* data, qint64 size) { return in.read(data, size); },
                   [&](const char* data, qint64 size) { out.write(data, size); }, identity);
        out.close();
    } catch (...) {
        QFile::remove(plaintextPath);
        throw;
    }
}

} // namespace kestrova::crypto
