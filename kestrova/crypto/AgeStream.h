#pragma once

#include "kestrova/crypto/AgeHeader.h"

#include <QtGlobal>

namespace kestrova::crypto {

// The age payload: STREAM of ChaCha20-Poly1305 chunks of 64 KiB of plaintext each, sealed with a
// key drawn from the file key and the payload's nonce.
inline constexpr qint64 ChunkSize = 64 * 1024;
inline constexpr qint64 TagSize = 16;
inline constexpr qint64 SealedChunkSize = ChunkSize + TagSize;
// The header written for one X25519 recipient.
inline constexpr qint64 X25519HeaderSize = 168;

// How many chunks hold plainSize bytes: an empty payload is one empty final chunk.
qint64 chunkCount(qint64 plainSize);
// The size of the age file for plainSize bytes encrypted to one X25519 recipient.
qint64 encryptedSize(qint64 plainSize);

Secret<32> payloadKey(const FileKey& fileKey, const unsigned char (&nonce)[PayloadNonceSize]);

// Seals size bytes of plaintext (at most ChunkSize) as chunk counter; out takes size + TagSize.
void sealChunk(const Secret<32>& key, quint64 counter, bool final, const unsigned char* plain,
               std::size_t size, unsigned char* out);
// Opens a sealed chunk of size bytes (TagSize at least) into out (size - TagSize bytes); false
// when its tag does not hold for this counter and flag, and then out holds nothing of it.
bool openChunk(const Secret<32>& key, quint64 counter, bool final, const unsigned char* sealed,
               std::size_t size, unsigned char* out);

} // namespace kestrova::crypto
