// Writes a few small archives of our own writer into a folder, as seeds for the ZIP fuzzer.

#include "kestrova/archive/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::ZipWriter;

namespace {

// A failed open or a short write throws. Nothing in main catches it, so the program ends
// abnormally instead of going on with incomplete seeds.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zip_fuzz_seeds FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Holds the inputs of the archives and is removed when main ends, so only the archives remain.
    QTemporaryDir scratch;
    const QString text = scratch.filePath(u"text"_s);
    const QString binary = scratch.filePath(u"binary"_s);
    const QString empty = scratch.filePath(u"empty"_s);
    writeFile(text, QByteArray("Patient 12, consultation du 3 mars.\n").repeated(20));
    writeFile(binary, QByteArray::fromHex("00ff10ef7f80c3a9e2820a0d"));
    writeFile(empty, {});

    // An archive without entries, the smallest shape the writer makes.
    ZipWriter::create(out + u"/empty.zip"_s).close();

    // Nested folders, a name outside ASCII and a file without bytes give the fuzzer different
    // entries to start from. Closing comes last, since a ZIP file's directory follows its entries.
    ZipWriter tree = ZipWriter::create(out + u"/tree.zip"_s);
    tree.addFile(text, u"Patients/Cat0/Cmt/note.txt"_s);
    tree.addFile(binary, u"Mvmtn/données.bin"_s);
    tree.addFile(empty, u"Logs/vide.log"_s);
    tree.close();
    return 0;
}
