#include "DataTreeGenerator.h"

#include <QDir>
#include <QFile>

#include <array>
#include <random>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::bench {

namespace {

constexpr qint64 MiB = 1024 * 1024;

class Writer {
public:
    explicit Writer(GeneratedTree& totals) : m_totals(totals) {}

    // Text that compresses like real notes and logs: words drawn from a small vocabulary.
    void text(const QString& path, qint64 size) {
        static constexpr std::array<std::string_view, 16> words = {
            "patient ",   "rendez-vous ", "ordonnance ", "consultation ", "dossier ", "transfert ",
            "mouvement ", "cabinet ",     "le ",         "la ",           "des ",     "2024-03-12 ",
            "10:42:17 ",  "OK\n",         "rappel ",     "remarque "};
        write(path, size, [&](QByteArray& chunk, qint64 n) {
            while (chunk.size() < n) {
                const std::string_view word = words[m_random() % words.size()];
                chunk.append(word.data(), qsizetype(word.size()));
            }
            chunk.truncate(n);
        });
    }

    // Binary records: runs of repeated bytes among noise, half compressible.
    void binary(const QString& path, qint64 size) {
        write(path, size, [&](QByteArray& chunk, qint64 n) {
            while (chunk.size() < n) {
                const qint64 run = 1 + qint64(m_random() % 64);
                const char value = char(m_random());
                const bool repeat = m_random() % 2 == 0;
                for (qint64 j = 0; j < run; ++j)
                    chunk.append(repeat ? value : char(m_random()));
            }
            chunk.truncate(n);
        });
    }

    // Already-compressed content: random bytes.
    void random(const QString& path, qint64 size) {
        write(path, size, [&](QByteArray& chunk, qint64 n) {
            while (chunk.size() < n) {
                const quint64 word = m_random();
                chunk.append(reinterpret_cast<const char*>(&word), sizeof word);
            }
            chunk.truncate(n);
        });
    }

private:
    // Writes size bytes in chunks of at most 1 MiB, each filled by fill, so memory stays small.
    template <typename Fill> void write(const QString& path, qint64 size, Fill fill) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray chunk;
        for (qint64 left = size; left > 0;) {
            const qint64 n = std::min<qint64>(left, MiB);
            chunk.clear();
            fill(chunk, n);
            file.write(chunk);
            left -= n;
        }
        ++m_totals.files;
        m_totals.bytes += size;
    }

    std::mt19937_64 m_random{20181112};
    GeneratedTree& m_totals;
};

} // namespace

GeneratedTree generateDataTree(const QString& base, qint64 targetBytes) {
    GeneratedTree totals;
    Writer writer(totals);
    const double scale = double(targetBytes) / double(300 * MiB);
    const QDir root(base);
    for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
        root.mkpath(folder);

    // About a third in many small text files: notes and comments spread over categories.
    const int smallFiles = int(20000 * scale);
    for (int i = 0; i < smallFiles; ++i) {
        const QString folder = u"Patients/Cat%1/Cmt"_s.arg(i % 10);
        root.mkpath(folder);
        writer.text(root.filePath(u"%1/note-%2.txt"_s.arg(folder).arg(i)),
                    1024 + (i * 7919) % 8192);
    }
    const int logs = int(400 * scale);
    for (int i = 0; i < logs; ++i)
        writer.text(root.filePath(u"Logs/journal-%1.log"_s.arg(i)), 40 * 1024);
    // Mid-size binary records.
    const int records = int(160 * scale);
    for (int i = 0; i < records; ++i)
        writer.binary(root.filePath(u"Mvmtn/mouvements-%1.dat"_s.arg(i)), 384 * 1024);
    // Already-compressed attachments.
    const int attachments = int(12 * scale);
    for (int i = 0; i < attachments; ++i)
        writer.random(root.filePath(u"Transfert/piece-jointe-%1.jpg"_s.arg(i)), 3 * MiB);
    // A few large files.
    writer.text(root.filePath(u"Transfert/export-complet.csv"_s), qint64(40 * MiB * scale));
    writer.random(root.filePath(u"Transfert/sauvegarde-images.bin"_s), qint64(24 * MiB * scale));
    for (const QString& name :
         {u"destinataire.inf"_s, u"index.inf"_s, u"patient.inf"_s, u"utilisateur.inf"_s})
        writer.text(root.filePath(name), 256);
    return totals;
}

GeneratedTree generateSmallFilesTree(const QString& base, qint64 count) {
    GeneratedTree totals;
    Writer writer(totals);
    const QDir root(base);
    for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
        root.mkpath(folder);
    constexpr qint64 PerFolder = 100;
    for (qint64 i = 0; i < count; ++i) {
        const QString folder = u"Patients/Cat%1/P%2"_s.arg(i % 10).arg(i / PerFolder);
        if (i % PerFolder < 10)
            root.mkpath(folder);
        writer.text(root.filePath(u"%1/fiche-%2.txt"_s.arg(folder).arg(i)),
                    512 + (i * 7919) % (6 * 1024 - 512 + 1));
    }
    for (const QString& name :
         {u"destinataire.inf"_s, u"index.inf"_s, u"patient.inf"_s, u"utilisateur.inf"_s})
        writer.text(root.filePath(name), 256);
    return totals;
}

} // namespace kestrova::bench
