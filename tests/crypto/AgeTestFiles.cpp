/*
 * Gives the age tests a fixed identity and turns byte arrays into age files and back. Encryption
 * passes through a temporary file because the reader takes a path, while decryption runs wholly in
 * memory through callbacks. A refused file comes back as a value next to the plaintext released
 * before the refusal, so tests can check both.
 */
#include "AgeTestFiles.h"

#include "kestrova/crypto/AgeEncryptingReader.h"
#include "kestrova/crypto/Secret.h"

#include "TestFiles.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

// A fixed identity, so that a failure can be replayed.
constexpr std::string_view TestIdentity =
    "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0";

} // namespace

// Parsed once, at the first call, and kept until the program ends, so callers may hold the
// reference.
const crypto::AgeIdentity& testIdentity() {
    static const crypto::AgeIdentity identity = *crypto::AgeIdentity::parse(TestIdentity);
    return identity;
}

QByteArray testIdentityText() {
    return QByteArray(TestIdentity.data(), qsizetype(TestIdentity.size()));
}

QByteArray encryptBytes(const QByteArray& plaintext, const crypto::AgeRecipient& recipient) {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"plain"_s);
    writeFile(path, plaintext);
    // Declared after the folder and so destroyed before it, which ends its use of the file before
    // the folder is removed.
    crypto::AgeEncryptingReader reader(path, recipient);
    QByteArray age(reader.size(), Qt::Uninitialized);
    const qint64 n = reader.read(0, age.data(), age.size());
    // After a short read this drops the bytes that were never filled.
    age.truncate(n);
    return age;
}

Decrypted decryptBytes(const QByteArray& age, const crypto::AgeIdentity& identity) {
    Decrypted result;
    qsizetype position = 0;
    try {
        crypto::decryptAge(
            [&](char* data, qint64 size) {
                // At the end of the input this gives 0, which tells the decryptor that the file is
                // over.
                const qint64 n = std::min<qint64>(size, age.size() - position);
                std::memcpy(data, age.constData() + position, std::size_t(n));
                position += n;
                return n;
            },
            [&](const char* data, qint64 size) { result.plaintext.append(data, size); }, identity);
    } catch (const crypto::AgeDecryptionError& error) {
        // The plaintext appended so far stays in the result. Exceptions of other types pass
        // through to the test.
        result.failure = error.failure();
    }
    return result;
}

} // namespace kestrova::testing
