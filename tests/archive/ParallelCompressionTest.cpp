#include "kestrova/archive/Checksum.h"
#include "kestrova/archive/ZipFormat.h"
#include "kestrova/archive/ZipReader.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"

#include "TestFiles.h"
#include "ZipCheckers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::SourceFile;
using kestrova::archive::ZipReader;
using kestrova::archive::ZipWriter;
using kestrova::testing::randomBytes;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Text whose repeats reach back across block boundaries, so a block that was not primed with the
// bytes before it would decompress wrongly.
QByteArray textAcrossBlocks(qint64 size) {
    const QByteArray phrase = randomBytes(20000).toBase64();
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += phrase.left(qsizetype(std::min<qint64>(phrase.size(), size - out.size())));
    return out;
}

// A tree with a file of several blocks, empty files and many small ones.
class ParallelCompressionTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        add(u"Mvmtn/big.txt"_s, textAcrossBlocks(3 * MiB + 12345));
        add(u"Mvmtn/exact.bin"_s, randomBytes(2 * MiB)); // ends at a block boundary
        add(u"Logs/empty.log"_s, QByteArray());
        add(u"Patients/Cat0/empty"_s, QByteArray());
        for (int i = 0; i < 300; ++i)
            add(u"Patients/Cat1/fiche%1.txt"_s.arg(i),
                QByteArray("Consultation du patient ").repeated(1 + i % 200) +
                    QByteArray::number(i));
        add(u"Transfert/one-block.bin"_s, randomBytes(MiB));
        add(u"Transfert/exactly-one-block.txt"_s, textAcrossBlocks(MiB));
        add(u"Transfert/one-block-and-a-byte.txt"_s, textAcrossBlocks(MiB + 1));
        // Compresses at its start and not at its end, whole and over several blocks.
        add(u"Transfert/scan-with-header.jpg"_s, textAcrossBlocks(300000) + randomBytes(600000));
        add(u"Transfert/export-with-photos.bin"_s,
            textAcrossBlocks(MiB + 4000) + randomBytes(2 * MiB + 77));
        add(u"Transfert/photos.bin"_s, randomBytes(3 * MiB + 5)); // does not compress at all
        add(u"Transfert/small-before.txt"_s, "a few bytes waiting to be written");
        add(u"Transfert/most-of-a-block.bin"_s, randomBytes(700 * 1024));
        add(u"Transfert/after.txt"_s, "the last one");
    }

    void add(const QString& name, const QByteArray& content) {
        writeFile(m_source.filePath(name), content);
        m_files.push_back({name, content.size(), {}, {}});
        m_contents.push_back(content);
    }

    QString archive(int workers) {
        const QString path = m_out.filePath(u"w%1.zip"_s.arg(workers));
        ZipWriter writer = ZipWriter::create(path, workers);
        writer.keepDigest();
        writer.addFiles(m_source.path(), m_files);
        writer.close();
        // Taken as the bytes were written, the large files' headers patched after their data.
        EXPECT_EQ(writer.md5Hex(), kestrova::archive::md5Hex(path));
        return path;
    }

    QTemporaryDir m_source;
    QTemporaryDir m_out;
    std::vector<SourceFile> m_files;
    std::vector<QByteArray> m_contents;
};

} // namespace

TEST_P(ParallelCompressionTest, ArchiveIsReadByOtherToolsAndRestoresEveryFile) {
    const QString path = archive(GetParam());

    QString said;
    EXPECT_TRUE(kestrova::testing::unzipTest(path, &said)) << said.toStdString();
    const auto report = kestrova::testing::pythonZipCheck(path);
    EXPECT_TRUE(report.ok) << report.output.toStdString();
    QStringList names;
    for (const SourceFile& file : m_files)
        names.append(file.entryName);
    EXPECT_EQ(report.names, names); // in the order given

    QTemporaryDir restored;
    ZipReader(path).extractAll(restored.path(), [](const QString&, const auto&, qint64) {});
    for (std::size_t i = 0; i < m_files.size(); ++i)
        EXPECT_EQ(readFile(restored.filePath(m_files[i].entryName)), m_contents[i])
            << m_files[i].entryName.toStdString();
}

// The blocks and their boundaries do not depend on the workers: neither do the bytes.
TEST_P(ParallelCompressionTest, ArchiveIsTheSameWhateverTheWorkers) {
    EXPECT_EQ(readFile(archive(GetParam())), readFile(archive(1)));
}

// Each block primed with the 32 KiB before it compresses as well as one stream does.
TEST_P(ParallelCompressionTest, BlocksCompressAsWellAsOneStream) {
    const QByteArray big = m_contents.front();
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray oneStream(qsizetype(deflateBound(&stream, uLong(big.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(big.constData()));
    stream.avail_in = uInt(big.size());
    stream.next_out = reinterpret_cast<Bytef*>(oneStream.data());
    stream.avail_out = uInt(oneStream.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    const auto oneStreamSize = qint64(stream.total_out);
    deflateEnd(&stream);

    const QString path = m_out.filePath(u"one.zip"_s);
    ZipWriter writer = ZipWriter::create(path, GetParam());
    writer.addFiles(m_source.path(), {m_files.front()});
    writer.close();
    const qint64 entrySize =
        readFile(path).size() - 30 - 46 - 22 - 2 * m_files.front().entryName.toUtf8().size();
    EXPECT_LT(entrySize, oneStreamSize + oneStreamSize / 100);
}

// Stored blocks carry what does not compress for a few bytes each 64 KiB; the rest is compressed,
// also where a file of several blocks compresses at its start only.
TEST_P(ParallelCompressionTest, WhatDoesNotCompressIsStoredAndTheRestCompressed) {
    kestrova::platform::File file(archive(GetParam()), kestrova::platform::File::Mode::Read);
    std::map<QByteArray, kestrova::archive::zip::Entry> entries;
    for (const auto& entry : kestrova::archive::zip::readCentralDirectory(file).entries)
        entries[entry.name] = entry;
    const auto compressed = [&](const char* name) {
        return entries.at(name).compressedSize;
    };
    for (const char* name :
         {"Transfert/photos.bin", "Transfert/one-block.bin", "Mvmtn/exact.bin"}) {
        const quint64 size = entries.at(name).uncompressedSize;
        EXPECT_GE(compressed(name), size) << name;
        EXPECT_LE(compressed(name), size + size / 10000) << name;
    }
    EXPECT_LT(compressed("Transfert/exactly-one-block.txt"), quint64(MiB / 2));
    EXPECT_LT(compressed("Transfert/export-with-photos.bin"),
              quint64(MiB / 2 + 2 * MiB + 2 * MiB / 10000));
    EXPECT_LT(compressed("Transfert/scan-with-header.jpg"), quint64(150000 + 600000));
}

TEST_P(ParallelCompressionTest, ProgressCountsEveryByteInOrder) {
    const QString path = m_out.filePath(u"progress.zip"_s);
    ZipWriter writer = ZipWriter::create(path, GetParam());
    std::vector<qint64> seen;
    qint64 total = -1;
    writer.addFiles(m_source.path(), m_files, [&](qint64 done, qint64 all) {
        seen.push_back(done);
        total = all;
    });
    writer.close();
    qint64 expected = 0;
    for (const QByteArray& content : m_contents)
        expected += content.size();
    EXPECT_EQ(total, expected);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), expected);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// A staging copy is emptied as it is archived: every file gone, large ones too, the archive whole.
TEST_P(ParallelCompressionTest, FilesRemovedOnceReadAreStillArchivedWhole) {
    const QString path = m_out.filePath(u"removed.zip"_s);
    ZipWriter writer = ZipWriter::create(path, GetParam());
    writer.addFiles(m_source.path(), m_files, {}, kestrova::archive::SourceFiles::RemovedOnceRead);
    writer.close();

    for (const SourceFile& file : m_files)
        EXPECT_FALSE(QFileInfo::exists(m_source.filePath(file.entryName)))
            << file.entryName.toStdString();
    QTemporaryDir restored;
    ZipReader(path).extractAll(restored.path(), [](const QString&, const auto&, qint64) {});
    for (std::size_t i = 0; i < m_files.size(); ++i)
        EXPECT_EQ(readFile(restored.filePath(m_files[i].entryName)), m_contents[i])
            << m_files[i].entryName.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelCompressionTest, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return "Workers" + std::to_string(info.param); });

// A large file rewritten while it is archived (a settings file, read straight from the data tree):
// each block is primed with the bytes that the block before it was read with, never with the file
// read again, so the entry inflates to the bytes its CRC was taken of.
TEST(ParallelCompression, BlockIsPrimedWithTheBytesReadBeforeItNotWithTheFileAsItIsNow) {
    // Within zlib's reach back (a little less than the 32 KiB window).
    constexpr qint64 Rewritten = 16 * 1024;
    QTemporaryDir dir;
    const QByteArray first = randomBytes(MiB);
    // What block 0's end becomes: text, so that block 1 is worth compressing.
    const QByteArray later = randomBytes(Rewritten * 3 / 4).toBase64();
    const QByteArray second = later.repeated(16); // block 1 repeats it: matches reach into block 0
    ASSERT_EQ(later.size(), Rewritten);
    writeFile(dir.filePath(u"big.bin"_s), first + second);
    const QString path = dir.filePath(u"a.zip"_s);
    ZipWriter writer = ZipWriter::create(path, 1);
    bool given = false;
    bool rewritten = false;
    writer.addFiles(
        dir.path(),
        [&]() -> std::optional<SourceFile> {
            if (std::exchange(given, true))
                return std::nullopt;
            return SourceFile{u"big.bin"_s, first.size() + second.size(), {}, {}};
        },
        [&](qint64 compressed, std::size_t) {
            if (rewritten || compressed != MiB)
                return;
            QFile file(dir.filePath(u"big.bin"_s)); // between the reads of block 0 and block 1
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.seek(MiB - Rewritten);
            file.write(later);
            rewritten = true;
        },
        [] { return false; });
    writer.close();
    ASSERT_TRUE(rewritten);

    QString said;
    EXPECT_TRUE(kestrova::testing::unzipTest(path, &said)) << said.toStdString();
    QTemporaryDir restored;
    EXPECT_NO_THROW(
        ZipReader(path).extractAll(restored.path(), [](const QString&, const auto&, qint64) {}));
    ASSERT_TRUE(QFileInfo::exists(restored.filePath(u"big.bin"_s)));
    EXPECT_TRUE(readFile(restored.filePath(u"big.bin"_s)) == first + second);
}

TEST(ParallelCompression, FileThatCannotBeReadEndsTheArchiveWithItsError) {
    QTemporaryDir dir;
    writeFile(dir.filePath(u"a.txt"_s), "first");
    const std::vector<SourceFile> files{{u"a.txt"_s, 5, {}, {}}, {u"missing.txt"_s, 10, {}, {}}};
    ZipWriter writer = ZipWriter::create(dir.filePath(u"a.zip"_s), 2);
    EXPECT_THROW(writer.addFiles(dir.path(), files), kestrova::platform::Error);
}
