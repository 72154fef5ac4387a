/*
 * Writes ZIP archives into temporary folders and checks them in two ways: byte by byte against the
 * expected layout, and through separate checking helpers. The small archives are read back whole,
 * so exact offsets, lengths and checksums can be compared. The large one is left to the helpers,
 * which report whether it is sound and which entry names they found. Each test closes the writer
 * before it looks at the archive, because the end record comes last.
 */
#include "kestrova/archive/ZipWriter.h"

#include "TestFiles.h"
#include "ZipCheckers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::ZipWriter;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// Joins two bytes, lowest first, as ZIP stores its numbers. The casts to quint8 matter: a plain
// char may be signed, and a byte such as 0x80 would then spread its sign over the upper bits.
quint16 u16(const QByteArray& b, qsizetype at) {
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}
quint32 u32(const QByteArray& b, qsizetype at) {
    return u16(b, at) | (quint32(u16(b, at + 2)) << 16);
}

} // namespace

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"empty.zip"_s);
    ZipWriter::create(path).close();
    // Four signature bytes plus 18 zeros make the 22-byte end record; with no entries, its counts,
    // directory size, offset and comment length are all zero.
    const QByteArray expected = QByteArray::fromHex("504b0506") + QByteArray(18, '\0');
    EXPECT_EQ(readFile(path), expected);
    EXPECT_TRUE(kestrova::testing::pythonZipCheck(path).ok);
}

TEST(ZipWriter, WritesEveryHeaderFieldAsTheLayoutRequires) {
    QTemporaryDir dir;
    // The repeated sentence compresses well, which the later check that the stored size is below
    // the original size relies on.
    const QByteArray content = QByteArray("Bonjour, données du cabinet. ").repeated(500);
    const QDateTime when(QDate(2018, 11, 12), QTime(20, 59, 7)); // odd second: DOS keeps 6
    const QString source = dir.filePath(u"src.txt"_s);
    writeFile(source, content, when);
    const QString path = dir.filePath(u"a.zip"_s);
    ZipWriter writer = ZipWriter::create(path);
    writer.addFile(source, u"Patients/Cat0/é.txt"_s);
    writer.close();

    const QByteArray zip = readFile(path);
    const QByteArray name = u"Patients/Cat0/é.txt"_s.toUtf8();
    // Hours sit from bit 11, minutes from bit 5, and seconds are halved: 7 / 2 gives 3, so the
    // value is 42851.
    const quint16 dosTime = (20 << 11) | (59 << 5) | 3;
    // Years count from 1980, so 2018 becomes 38, and the packed date is 19456 + 352 + 12 = 19820.
    const quint16 dosDate = ((2018 - 1980) << 9) | (11 << 5) | 12;
    const quint32 crc = quint32(
        crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));

    // Local header.
    EXPECT_EQ(u32(zip, 0), 0x04034b50u);
    EXPECT_EQ(u16(zip, 4), 20);
    // Only the bit that marks the name as UTF-8 is set, which the é in the entry name needs.
    EXPECT_EQ(u16(zip, 6), 0x0800);
    EXPECT_EQ(u16(zip, 8), 8);
    EXPECT_EQ(u16(zip, 10), dosTime);
    EXPECT_EQ(u16(zip, 12), dosDate);
    EXPECT_EQ(u32(zip, 14), crc);
    // The compressed length depends on the deflate implementation, so it is taken from the header
    // and then proved by inflating exactly that many bytes.
    const quint32 compressed = u32(zip, 18);
    EXPECT_EQ(u32(zip, 22), quint32(content.size()));
    EXPECT_EQ(u16(zip, 26), name.size());
    EXPECT_EQ(u16(zip, 28), 0);
    EXPECT_EQ(zip.mid(30, name.size()), name);
    const qsizetype dataAt = 30 + name.size();
    EXPECT_LT(compressed, quint32(content.size()));
    EXPECT_EQ(kestrova::testing::inflateRaw(zip.mid(dataAt, compressed), content.size()), content);

    // Central directory record, right after the data: no data descriptor.
    const qsizetype cd = dataAt + compressed;
    EXPECT_EQ(u32(zip, cd), 0x02014b50u);
    EXPECT_EQ(quint8(zip[cd + 4]), 20); // version made by
    EXPECT_EQ(quint8(zip[cd + 5]), 0);  // host byte
    EXPECT_EQ(u16(zip, cd + 6), 20);
    EXPECT_EQ(u16(zip, cd + 8), 0x0800);
    EXPECT_EQ(u16(zip, cd + 10), 8);
    EXPECT_EQ(u16(zip, cd + 12), dosTime);
    EXPECT_EQ(u16(zip, cd + 14), dosDate);
    EXPECT_EQ(u32(zip, cd + 16), crc);
    EXPECT_EQ(u32(zip, cd + 20), compressed);
    EXPECT_EQ(u32(zip, cd + 24), quint32(content.size()));
    EXPECT_EQ(u16(zip, cd + 28), name.size());
    EXPECT_EQ(u16(zip, cd + 30), 0); // extra
    EXPECT_EQ(u16(zip, cd + 32), 0); // comment
    EXPECT_EQ(u16(zip, cd + 34), 0); // disk
    EXPECT_EQ(u16(zip, cd + 36), 0); // internal attributes
    // External attributes: just the DOS archive bit.
    EXPECT_EQ(u32(zip, cd + 38), 0x20u);
    EXPECT_EQ(u32(zip, cd + 42), 0u);
    EXPECT_EQ(zip.mid(cd + 46, name.size()), name);

    // End record, the last 22 bytes.
    const qsizetype end = cd + 46 + name.size();
    // Stops the test here if the size is off, as the reads below would otherwise run outside the
    // array.
    ASSERT_EQ(zip.size(), end + 22);
    EXPECT_EQ(u32(zip, end), 0x06054b50u);
    EXPECT_EQ(u16(zip, end + 4), 0);
    EXPECT_EQ(u16(zip, end + 6), 0);
    EXPECT_EQ(u16(zip, end + 8), 1);
    EXPECT_EQ(u16(zip, end + 10), 1);
    EXPECT_EQ(u32(zip, end + 12), quint32(46 + name.size()));
    EXPECT_EQ(u32(zip, end + 16), quint32(cd));
    EXPECT_EQ(u16(zip, end + 20), 0);
}

// A file past 4 GiB needs the ZIP64 records; a sparse file keeps the test light on disk.
TEST(ZipWriter, FilePastFourGibibytesGetsZip64RecordsThatOtherToolsRead) {
    QTemporaryDir dir;
    const QString big = dir.filePath(u"big.bin"_s);
    writeFile(big, QByteArray());
    // 4294971392 bytes, 4096 above 2^32, so the size can't fit a 32-bit field.
    const qint64 bigSize = (qint64(1) << 32) + 4096;
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Seeking past the end leaves a hole, and the five bytes written next end exactly at
        // bigSize.
        ASSERT_TRUE(file.seek(bigSize - 5));
        file.write("tail!");
    }
    writeFile(dir.filePath(u"small.txt"_s), "small");
    const QString path = dir.filePath(u"big.zip"_s);
    ZipWriter writer = ZipWriter::create(path);
    writer.addFile(dir.filePath(u"small.txt"_s), u"Logs/small.txt"_s);
    writer.addFile(big, u"Mvmtn/big.bin"_s);
    writer.addFile(dir.filePath(u"small.txt"_s), u"index.inf"_s); // after it, past 4 GiB
    writer.close();

    QString said;
    EXPECT_TRUE(kestrova::testing::unzipTest(path, &said)) << said.toStdString();
    const auto report = kestrova::testing::pythonZipCheck(path);
    EXPECT_TRUE(report.ok) << report.output.toStdString();
    EXPECT_EQ(report.names, (QStringList{u"Logs/small.txt"_s, u"Mvmtn/big.bin"_s, u"index.inf"_s}));
}
