// Our encryption against the independent age tool, both ways, byte for byte.

#include "kestrova/crypto/AgeDecryptor.h"
#include "kestrova/crypto/AgeEncryptingReader.h"

#include "AgeTestFiles.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::readFile;
using kestrova::testing::testIdentity;
using kestrova::testing::writeFile;

namespace {

// The age program that the tests start; the build supplies its path as a string literal.
const QString Age = QStringLiteral(KESTROVA_AGE);

// The parameter is the size of the plaintext in bytes. The members are initialised in the order
// they are declared, so m_folder has to stay ahead of the paths built from it.
class AgeInterop : public ::testing::TestWithParam<qsizetype> {
protected:
    void SetUp() override {
        // The age tool reads its identity from a file, one to a line.
        writeFile(m_keyFile, kestrova::testing::testIdentityText() + '\n');
        writeFile(m_plain, m_plaintext);
    }

    QTemporaryDir m_folder;
    QString m_keyFile = m_folder.filePath(u"key.txt"_s);
    QString m_plain = m_folder.filePath(u"b.zip"_s);
    QString m_age = m_folder.filePath(u"b.zip.age"_s);
    QString m_back = m_folder.filePath(u"back.zip"_s);
    QByteArray m_plaintext = kestrova::testing::randomBytes(GetParam());
};

} // namespace

// Our encryptor writes the file and the tool decrypts it with the key file. The exit code is
// asserted first, with the tool's output as the message, so that a refusal is not reported as a
// difference in content.
TEST_P(AgeInterop, TheAgeToolDecryptsOurFiles) {
    kestrova::crypto::encryptAgeFile(m_plain, m_age, testIdentity().recipient());
    const auto result =
        kestrova::testing::run(Age, {u"-d"_s, u"-i"_s, m_keyFile, u"-o"_s, m_back, m_age});
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    // The age tool opens its output at the first byte: an empty plaintext leaves no file.
    EXPECT_EQ(QFile::exists(m_back) ? readFile(m_back) : QByteArray(), m_plaintext);
}

TEST_P(AgeInterop, WeDecryptTheAgeToolsFiles) {
    const QString recipient = QString::fromStdString(testIdentity().recipient().text());
    const auto result = kestrova::testing::run(Age, {u"-r"_s, recipient, u"-o"_s, m_age, m_plain});
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    // Our size arithmetic has to agree with a file that our code did not write; one byte more than
    // a chunk, for instance, costs a second tag.
    EXPECT_EQ(QFileInfo(m_age).size(), kestrova::crypto::encryptedSize(m_plaintext.size()));
    kestrova::crypto::decryptAgeFile(m_age, m_back, testIdentity());
    EXPECT_EQ(readFile(m_back), m_plaintext);
}

// The sizes lie on and around the chunk borders: nothing, one byte, exactly one chunk, one byte
// more, three full chunks without a short one, and five with a short one.
INSTANTIATE_TEST_SUITE_P(Sizes, AgeInterop,
                         ::testing::Values(0, 1, 65536, 65537, 3 * 65536, 5 * 65536 + 12345),
                         [](const ::testing::TestParamInfo<qsizetype>& info) {
                             // Gtest takes only letters, digits and underscores in these names,
                             // hence a word and the number, as in Bytes65537.
                             return "Bytes" + std::to_string(info.param);
                         });
