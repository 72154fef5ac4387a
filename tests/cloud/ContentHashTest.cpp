/*
 * Checks contentHash against the emulator's separate calculation of the same rule, on files whose
 * sizes lie around the block size. Both sides read the same files from a temporary folder, and an
 * unreadable file must raise Error instead of giving a hash.
 */
#include "kestrova/cloud/ContentHash.h"

#include "kestrova/platform/Error.h"

#include "ServiceEmulator.h"
#include "TestFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::contentHash;
using kestrova::cloud::ContentHashBlockSize;
using kestrova::testing::randomBytes;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::writeFile;

TEST(ContentHash, EqualsTheEmulatorsRuleAtTheBlockEdges) {
    // Covers no data, a short block, one full block and the steps on either side of it, and two
    // full blocks with a rest. The order counts, as later checks pick sizes by index.
    const qint64 sizes[] = {0,
                            1,
                            ContentHashBlockSize - 1,
                            ContentHashBlockSize,
                            ContentHashBlockSize + 1,
                            2 * ContentHashBlockSize + 3};
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList files;
    for (const qint64 size : sizes) {
        files << folder.filePath(u"f%1"_s.arg(size));
        writeFile(files.last(), randomBytes(size));
    }
    const QStringList expected = ServiceEmulator::contentHashes(files);
    // The hash must be 32 bytes written as lower-case hex; upper-case digits would fail.
    const QRegularExpression form(u"^[0-9a-f]{64}$"_s);
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const QString hash = contentHash(files[i]);
        EXPECT_EQ(hash, expected[i]);
        EXPECT_TRUE(form.match(hash).hasMatch()) << hash.toStdString();
    }
    // Blocks are hashed apart: one byte more changes the hash, the same bytes do not.
    EXPECT_NE(expected[3], expected[4]);
    EXPECT_EQ(contentHash(files[4]), contentHash(files[4]));
}

TEST(ContentHash, AFileThatCannotBeReadRaises) {
    QTemporaryDir folder;
    EXPECT_THROW(contentHash(folder.filePath(u"missing.zip"_s)), kestrova::platform::Error);
}
