#pragma once

#include "kestrova/crypto/AgeKeys.h"
#include "kestrova/crypto/AgeStream.h"
#include "kestrova/platform/File.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace kestrova::crypto {

// What one encryption draws once: the file key, the ephemeral X25519 secret and the payload's
// nonce. With them fixed, every byte of the age file is fixed too.
struct AgeFileSecrets {
    FileKey fileKey;
    Secret<32> ephemeral;
    unsigned char nonce[PayloadNonceSize] = {};

    // Fresh ones from the system's secure random source.
    static AgeFileSecrets draw();
};

// A plaintext file seen as its age encryption to one X25519 recipient, read at any offset: a
// range seals only the 64 KiB chunks it covers, so the ciphertext is never stored anywhere and
// a range sent again reads back the same bytes. The plaintext's size is taken when the reader
// opens; a file that has shrunk since makes a read throw platform::Error, and bytes added after
// it are not encrypted.
//
// A chunk is sealed again from the file each time it is read again, so the reader keeps each
// chunk's tag: a chunk whose plaintext changed since it was first read makes the read throw, its
// new sealing never handed out under the nonce of other plaintext. Tags go once the reader's user
// settles the bytes before an offset; memory: one plaintext and one sealed chunk, and 16 bytes a
// chunk of what may still be read again.
class AgeEncryptingReader {
public:
    AgeEncryptingReader(const QString& plaintextPath, const AgeRecipient& recipient,
                        const AgeFileSecrets& secrets = AgeFileSecrets::draw());
    ~AgeEncryptingReader();
    AgeEncryptingReader(const AgeEncryptingReader&) = delete;
    AgeEncryptingReader& operator=(const AgeEncryptingReader&) = delete;

    // The age file's size: header, nonce, plaintext and one tag per chunk.
    qint64 size() const noexcept { return m_size; }
    // Copies the age file's bytes [offset, offset + length) into buffer; fewer only past the end.
    // Throws platform::Error when the plaintext cannot be read.
    qint64 read(qint64 offset, char* buffer, qint64 length);
    // The age file's bytes before offset will not be read again: a later read of a chunk they
    // wholly hold throws platform::Error.
    void settle(qint64 offset);
    // The chunks whose tag is kept.
    qsizetype rememberedChunks() const noexcept { return m_tags.size(); }

private:
    void seal(qint64 chunk);
    // Throws unless the chunk, just sealed, is what it was when first sealed.
    void checkUnchanged(qint64 chunk);

    platform::File m_plaintext;
    qint64 m_plainSize;
    qint64 m_size;
    QByteArray m_prefix; // header and nonce
    Secret<32> m_payloadKey;
    QByteArray m_plainChunk;
    QByteArray m_sealedChunk;
    qint64 m_sealedIndex = -1;
    QHash<qint64, QByteArray> m_tags; // of each chunk sealed, by chunk
    qint64 m_firstUnsettled = 0;      // the first chunk that may still be read
};

// Encrypts a whole file into another, through the reader.
void encryptAgeFile(const QString& plaintextPath, const QString& agePath,
                    const AgeRecipient& recipient);

} // namespace kestrova::crypto
