#pragma once

#include <QByteArray>

#include <random>

namespace kestrova::bench {

// The content of a practice's files, made up but with the redundancy of the real thing: varied
// words, names, dates and numbers, never the same line twice; and already-compressed content
// (photos and scans) that Deflate cannot shrink. Each call appends about size bytes to out; the
// same seed gives the same bytes.
class PracticeContent {
public:
    explicit PracticeContent(std::mt19937_64& random) : m_random(random) {}

    void letter(QByteArray& out, qsizetype size);
    void log(QByteArray& out, qsizetype size);
    void xmlExport(QByteArray& out, qsizetype size);
    void csv(QByteArray& out, qsizetype size);
    void ini(QByteArray& out, qsizetype size);
    // Fixed-width records of a flat file: text fields padded with spaces, binary counters.
    void records(QByteArray& out, qsizetype size);
    // Pages of 4 KiB of an index: sorted keys and record numbers, the rest of each page zeros.
    void indexPages(QByteArray& out, qsizetype size);
    // A JPEG's markers and tables, then entropy-coded data with its byte stuffing and restart
    // markers: what Deflate gains on it is a fraction of a percent, as on a photo or a scan.
    void jpegLike(QByteArray& out, qsizetype size);
    void random(QByteArray& out, qsizetype size);

private:
    quint64 below(quint64 bound) { return m_random() % bound; }
    // A word of the vocabulary, the frequent ones far more often than the rare ones.
    const char* word();
    void sentence(QByteArray& out);
    void name(QByteArray& out);
    void date(QByteArray& out);
    void number(QByteArray& out, quint64 bound);
    void appendEntropyCoded(QByteArray& out, qsizetype size);

    std::mt19937_64& m_random;
    quint64 m_recordNumber = 100000;
    quint64 m_seconds = 0;
};

} // namespace kestrova::bench
