/*
 * Builds the data trees that the benchmarks back up. Each generator creates the folders, then
 * hands paths and sizes to a Writer, which fills the files chunk by chunk and adds them to the
 * totals that are returned. The mixed tree follows a table of file kinds scaled to the wanted
 * size; the small-files tree derives folders and sizes from the file's number. Folders must exist
 * before the Writer is called, as it only opens files.
 */
#include "DataTreeGenerator.h"

#include "PracticeContent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::bench {

namespace {

constexpr qint64 MiB = 1024 * 1024;

using Fill = void (PracticeContent::*)(QByteArray&, qsizetype);

// One Writer serves a whole tree. Its random draws form a single sequence, so adding, removing or
// reordering calls changes the files that come after. The totals belong to the caller and must
// outlive it.
class Writer {
public:
    explicit Writer(GeneratedTree& totals) : m_totals(totals) {}

    // Text that compresses like real notes and logs: words drawn from a small vocabulary.
    void text(const QString& path, qint64 size) {
        static constexpr std::array<std::string_view, 16> words = {
            "patient ",   "rendez-vous ", "ordonnance ", "consultation ", "dossier ", "transfert ",
            "mouvement ", "cabinet ",     "le ",         "la ",           "des ",     "2024-03-12 ",
            "10:42:17 ",  "OK\n",         "rappel ",     "remarque "};
        // Whole words are added until the chunk reaches n, then the excess is cut: for n = 512 it
        // can grow to 524 bytes, the longest word having 13.
        write(path, size, [&](QByteArray& chunk, qint64 n) {
            while (chunk.size() < n) {
                const std::string_view word = words[m_random() % words.size()];
                chunk.append(word.data(), qsizetype(word.size()));
            }
            chunk.truncate(n);
        });
    }

    // A file of a practice's, its content made by fill.
    void practice(const QString& path, qint64 size, Fill fill, bool compressed) {
        write(path, size, [&](QByteArray& chunk, qint64 n) { (m_content.*fill)(chunk, n); });
        if (compressed)
            m_totals.compressedBytes += size;
    }

    // Gives 0 to bound - 1; bound must be above 0, as it is the divisor.
    qint64 below(qint64 bound) { return qint64(m_random() % quint64(bound)); }

private:
    // Writes size bytes in chunks of at most 1 MiB, each filled by fill, so memory stays small.
    template <typename FillChunk> void write(const QString& path, qint64 size, FillChunk fill) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray chunk;
        for (qint64 left = size; left > 0;) {
            const qint64 n = std::min<qint64>(left, MiB);
            // The filler in text() appends until the chunk is full, so without this a second chunk
            // would repeat the first.
            chunk.clear();
            fill(chunk, n);
            file.write(chunk);
            left -= n;
        }
        ++m_totals.files;
        // Counts the size asked for, not the bytes written, so a filler must deliver exactly n
        // bytes.
        m_totals.bytes += size;
    }

    // Must stay declared above m_content, which is constructed from it.
    std::mt19937_64 m_random{20181112};
    PracticeContent m_content{m_random};
    GeneratedTree& m_totals;
};

} // namespace

namespace {

// How many files of one kind, where, and their sizes: uniform between the two bounds.
struct Kind {
    Fill fill;
    bool compressed;         // already compressed: Deflate cannot shrink it
    int count;               // for the default size of the tree
    const char* pathPattern; // %1: the file's number, %2: a category from 0 to 9
    qint64 minSize;
    qint64 maxSize;
};

constexpr qint64 KB = 1000;

// About 300 MB in some 17,000 files, a third of the bytes already compressed; a few files of each
// kind past 1 MiB, which a backup compresses in blocks.
const Kind PracticeKinds[] = {
    {&PracticeContent::letter, false, 12000, "Patients/Cat%2/Cmt/lettre-%1.txt", 1 * KB, 8 * KB},
    {&PracticeContent::ini, false, 4000, "Patients/Cat%2/Fiches/fiche-%1.ini", 1 * KB, 8 * KB},
    {&PracticeContent::log, false, 250, "Logs/journal-%1.log", 20 * KB, 200 * KB},
    {&PracticeContent::xmlExport, false, 200, "Transfert/export-%1.xml", 10 * KB, 200 * KB},
    {&PracticeContent::csv, false, 200, "Transfert/actes-%1.csv", 10 * KB, 200 * KB},
    {&PracticeContent::records, false, 150, "Mvmtn/mouvements-%1.dat", 50 * KB, 400 * KB},
    {&PracticeContent::indexPages, false, 300, "Mvmtn/index-%1.idx", 8 * KB, 128 * KB},
    {&PracticeContent::jpegLike, true, 380, "Patients/Cat%2/Scan/scan-%1.jpg", 60 * KB, 300 * KB},
    {&PracticeContent::random, true, 150, "Transfert/piece-jointe-%1.pdf", 20 * KB, 200 * KB},
    // Past 1 MiB.
    {&PracticeContent::letter, false, 1, "Patients/courrier-archive-%1.txt", 2 * MiB, 2 * MiB},
    {&PracticeContent::ini, false, 1, "Patients/parametres-%1.ini", 3 * MiB / 2, 3 * MiB / 2},
    {&PracticeContent::log, false, 1, "Logs/journal-complet-%1.log", 6 * MiB, 6 * MiB},
    {&PracticeContent::xmlExport, false, 1, "Transfert/export-complet-%1.xml", 5 * MiB, 5 * MiB},
    {&PracticeContent::csv, false, 1, "Transfert/actes-complet-%1.csv", 8 * MiB, 8 * MiB},
    {&PracticeContent::records, false, 1, "Mvmtn/mouvements-complet-%1.dat", 8 * MiB, 8 * MiB},
    {&PracticeContent::indexPages, false, 1, "Mvmtn/index-complet-%1.idx", 3 * MiB, 3 * MiB},
    {&PracticeContent::jpegLike, true, 8, "Transfert/photo-%1.jpg", 11 * MiB / 10, 2 * MiB},
    {&PracticeContent::random, true, 2, "Transfert/archive-scans-%1.bin", 3 * MiB, 3 * MiB},
};

} // namespace

GeneratedTree generateDataTree(const QString& base, qint64 targetBytes) {
    GeneratedTree totals;
    Writer writer(totals);
    // The table's counts are meant for 300 MiB, so a target of 30 MiB gives 0.1 and 1,200 letters
    // instead of 12,000.
    const double scale = double(targetBytes) / double(300 * MiB);
    const QDir root(base);
    for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
        root.mkpath(folder);
    for (const Kind& kind : PracticeKinds) {
        // At least one file of each kind is kept. The kinds past 1 MiB thus set a floor of over 37
        // MiB, which a smaller target does not lower.
        const int count = std::max(1, int(std::lround(kind.count * scale)));
        for (int i = 0; i < count; ++i) {
            // File 123 of the letters becomes Patients/Cat3/Cmt/lettre-123.txt. Patterns without
            // %2 are left as they are by the second replacement.
            const QString path = root.filePath(QString::fromLatin1(kind.pathPattern)
                                                   .replace(u"%1"_s, QString::number(i))
                                                   .replace(u"%2"_s, QString::number(i % 10)));
            root.mkpath(QFileInfo(path).path());
            // The + 1 makes maxSize reachable and keeps the bound at 1 when both sizes are equal,
            // which then gives exactly minSize.
            const qint64 size = kind.minSize + writer.below(kind.maxSize - kind.minSize + 1);
            writer.practice(path, size, kind.fill, kind.compressed);
        }
    }
    for (const QString& name :
         {u"destinataire.inf"_s, u"index.inf"_s, u"patient.inf"_s, u"utilisateur.inf"_s})
        writer.practice(root.filePath(name), 256, &PracticeContent::ini, false);
    return totals;
}

GeneratedTree generateSmallFilesTree(const QString& base, qint64 count) {
    GeneratedTree totals;
    Writer writer(totals);
    const QDir root(base);
    // Only Patients receives files below; the other three stay empty, but the backup benchmark
    // names them all on zip's command line.
    for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
        root.mkpath(folder);
    constexpr qint64 PerFolder = 100;
    for (qint64 i = 0; i < count; ++i) {
        const QString folder = u"Patients/Cat%1/P%2"_s.arg(i % 10).arg(i / PerFolder);
        // Each hundred files is spread over ten category folders, ten files in each. The first ten
        // of the hundred touch each folder once, so it exists before its other files: 1204 creates
        // Cat4/P12, which 1234 then uses.
        if (i % PerFolder < 10)
            root.mkpath(folder);
        // Sizes run from 512 to 6,144 bytes without a random draw: file 1 gets 512 + 7919 % 5633 =
        // 2,798. As 7919 and 5633 share no factor, 5,633 files in a row all differ in size.
        writer.text(root.filePath(u"%1/fiche-%2.txt"_s.arg(folder).arg(i)),
                    512 + (i * 7919) % (6 * 1024 - 512 + 1));
    }
    for (const QString& name :
         {u"destinataire.inf"_s, u"index.inf"_s, u"patient.inf"_s, u"utilisateur.inf"_s})
        writer.text(root.filePath(name), 256);
    return totals;
}

} // namespace kestrova::bench
