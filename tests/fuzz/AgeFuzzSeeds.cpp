// Writes a few age files of our own encryptor into a folder, as seeds for the age fuzzer: one
// for each shape of payload (empty, one byte, a short chunk, a full chunk, two chunks).

#include "kestrova/crypto/AgeEncryptingReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: age_fuzz_seeds FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const auto recipient = kestrova::crypto::AgeRecipient::parse(
        "age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef");
    QTemporaryDir scratch;
    for (const qsizetype size : {0, 1, 300, 65536, 65536 + 40}) {
        const QString plain = scratch.filePath(u"plain"_s);
        QFile file(plain);
        const QByteArray bytes = QByteArray("Patient 12, consultation.\n").repeated(size / 26 + 1);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.left(size)) != size)
            throw std::runtime_error("cannot write a seed's plaintext");
        file.close();
        kestrova::crypto::encryptAgeFile(plain, out + u"/ours-%1.age"_s.arg(size), *recipient);
    }
    return 0;
}
