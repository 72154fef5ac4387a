// Encryption benchmark: our age encryption, read through the encrypting reader in 1 MiB ranges as
// an upload reads it, and our decryptor, against the age tool ("age -r", "age -d") on the same
// random file. Each side runs in a child process so that its peak memory is its own.
// Usage: kestrova-age-bench [work folder] [size in MB]; prints figures, asserts nothing.
#include "BenchTools.h"

#include "kestrova/crypto/AgeDecryptor.h"
#include "kestrova/crypto/AgeEncryptingReader.h"
#include "kestrova/crypto/Secret.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using kestrova::bench::Best;
using kestrova::bench::Measured;
using kestrova::bench::runTool;

namespace {

// The encrypting child's work. The loop is bounded by the reader's own size, not by the plain
// file's, and each write takes the count that read returned, so a last range shorter than the
// block is written at its true length. With a size of 2.5 MiB the reads start at 0, 1 and 2 MiB.
int encrypt(const QString& plain, const QString& age, const QString& recipientText) {
    const auto recipient = kestrova::crypto::AgeRecipient::parse(recipientText.toStdString());
    kestrova::crypto::AgeEncryptingReader reader(plain, *recipient);
    kestrova::platform::File out(age, kestrova::platform::File::Mode::CreateTruncate);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 offset = 0; offset < reader.size(); offset += block.size())
        out.write(block.constData(), reader.read(offset, block.data(), block.size()));
    out.close();
    return 0;
}

// The decrypting child's work. The key comes from the same file that "age -d -i" is given, so both
// decryptions start from one identity. An unreadable key file gives 2, the code main also returns
// for an exception.
int decrypt(const QString& age, const QString& plain, const QString& keyFile) {
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    // Takes the first line alone as the key, without its line end; a comment line above the key
    // would be parsed in its place.
    QByteArray line = file.readLine().trimmed();
    const auto identity = kestrova::crypto::AgeIdentity::parse(line.toStdString());
    kestrova::crypto::wipe(line.data(), std::size_t(line.size()));
    kestrova::crypto::decryptAgeFile(age, plain, *identity);
    return 0;
}

// Streams the file through the hash, so a large one is not loaded whole. A file that cannot be
// opened or read gives an empty array, which differs from any real 32-byte digest.
QByteArray digest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// The fixed seed gives the same bytes on each run of a given size. The unit is the MiB: 300 makes
// 314,572,800 bytes, which main then prints as 314.6 MB.
void writeRandomFile(const QString& path, qint64 megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(23);
    for (qint64 i = 0; i < megabytes; ++i) {
        // fillRange counts 32-bit values: 1,048,576 / 4 = 262,144 of them fill the block exactly.
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        file.write(block);
    }
}

void print(const char* what, const Measured& ours, const Measured& age) {
    std::printf("%s: ours %.2f s, peak %ld KiB; age %.2f s, peak %ld KiB; ratio ours / age %.2f\n",
                what, ours.seconds, ours.peakKiB, age.seconds, age.peakKiB,
                ours.seconds / age.seconds);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 5 && args[1] == u"--encrypt"_s)
            return encrypt(args[2], args[3], args[4]);
        if (args.size() == 5 && args[1] == u"--decrypt"_s)
            return decrypt(args[2], args[3], args[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }

    const kestrova::bench::BenchArguments options(args);
    const QString work = options.work();
    const QString plain = work + u"/backup.zip"_s;
    writeRandomFile(plain, options.megabytes());
    const auto identity = kestrova::crypto::AgeIdentity::generate();
    const QString recipient = QString::fromStdString(identity.recipient().text());
    const QString keyFile = work + u"/key.txt"_s;
    {
        kestrova::crypto::SecretText key;
        identity.writeText(key);
        QFile file(keyFile);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner) ||
            file.write(key.text().data(), qint64(key.text().size())) <= 0)
            return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    // Each run starts with the page cache written back: the first would otherwise wait for the
    // write-back of the file made before it. The best of three each, taken in turn, as a run
    // that writes 300 MB varies with what the disk is doing.
    Best ourEncryption;
    Best ageEncryption;
    Best ourDecryption;
    Best ageDecryption;
    const auto run = [&](Best& best, const QString& program, const QStringList& arguments) {
        runTool(u"sync"_s, {}, work);
        best.take(runTool(program, arguments, work));
    };
    for (int round = 0; round < 3; ++round) {
        run(ourEncryption, self, {u"--encrypt"_s, plain, work + u"/ours.age"_s, recipient});
        run(ageEncryption, u"age"_s, {u"-r"_s, recipient, u"-o"_s, work + u"/age.age"_s, plain});
        // Each decrypts the other's file, which checks both sides at once.
        run(ourDecryption, self,
            {u"--decrypt"_s, work + u"/age.age"_s, work + u"/by-us.zip"_s, keyFile});
        run(ageDecryption, u"age"_s,
            {u"-d"_s, u"-i"_s, keyFile, u"-o"_s, work + u"/by-age.zip"_s, work + u"/ours.age"_s});
    }
    QFile::remove(keyFile);
    const QByteArray expected = digest(plain);
    const bool same =
        digest(work + u"/by-us.zip"_s) == expected && digest(work + u"/by-age.zip"_s) == expected;
    std::printf("plaintext %.1f MB; age files: ours %lld bytes, age's %lld bytes; both decrypt "
                "back: %s\n",
                double(QFileInfo(plain).size()) / 1e6, QFileInfo(work + u"/ours.age"_s).size(),
                QFileInfo(work + u"/age.age"_s).size(), same ? "yes" : "NO");
    print("encryption", ourEncryption.best, ageEncryption.best);
    print("decryption", ourDecryption.best, ageDecryption.best);
    for (const QString& name : {u"ours.age"_s, u"age.age"_s, u"by-us.zip"_s, u"by-age.zip"_s})
        QFile::remove(work + u'/' + name);
    QFile::remove(plain);
    return same ? 0 : 1;
}
