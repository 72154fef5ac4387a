#include "RecoverySheet.h"

#include "kestrova/crypto/AgeEncryptingReader.h"
#include "kestrova/crypto/AgeKeys.h"
#include "kestrova/crypto/Secret.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using kestrova::crypto::AgeIdentity;
using kestrova::testing::readFile;
using kestrova::testing::run;
using kestrova::testing::writeFile;

namespace {

// A backup's name as the practice sees it in the account: spaces included.
const QString Name = u"MvBcK 02-01-2027 17-10-59"_s;

// The sheet of a new key, and the folder where its reader has downloaded the two files of a
// backup encrypted to that key, as the sheet tells.
class RecoverySheet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kestrova::crypto::requireSodium(); }

    void SetUp() override {
        m_sheet = kestrova::tools::recoverySheetText(m_key, QDateTime::currentDateTime());
        writeFile(m_work.filePath(u"archive"_s), kestrova::testing::randomBytes(200'000));
        writeFile(m_work.filePath(u"sidecar"_s), "masked digest of the archive");
        const std::pair<QString, QString> files[] = {{u"archive"_s, Name + u".zip.age"_s},
                                                     {u"sidecar"_s, Name + u".zip.ini.age"_s}};
        for (const auto& [plain, encrypted] : files)
            kestrova::crypto::encryptAgeFile(m_work.filePath(plain), m_work.filePath(encrypted),
                                             m_key.recipient());
    }

    // The sheet's age command lines, as typed: the placeholder replaced by the backup's name.
    QStringList ageLines() const {
        QStringList lines;
        for (const QString& line : m_sheet.split(u'\n'))
            if (line.trimmed().startsWith(u"age "_s))
                lines << line.trimmed().replace(u"<nom>"_s, Name);
        return lines;
    }

    // key.txt as the sheet says: the key's line alone, in capitals, UTF-8 without a byte-order
    // mark; lineEnd as the editor writes it.
    void writeKeyFile(const QByteArray& lineEnd) {
        const QStringList keys =
            m_sheet.split(u'\n').filter(QRegularExpression(u"^AGE-SECRET-KEY-1[0-9A-Z]{58}$"_s));
        ASSERT_EQ(keys.size(), 1) << m_sheet.toStdString();
        writeFile(m_work.filePath(u"key.txt"_s), keys[0].toUtf8() + lineEnd);
    }

    void expectBothFilesBack() {
        EXPECT_EQ(readFile(m_work.filePath(Name + u".zip"_s)),
                  readFile(m_work.filePath(u"archive"_s)));
        EXPECT_EQ(readFile(m_work.filePath(Name + u".zip.ini"_s)),
                  readFile(m_work.filePath(u"sidecar"_s)));
    }

    const AgeIdentity m_key = AgeIdentity::generate();
    QString m_sheet;
    QTemporaryDir m_work;
};

} // namespace

TEST_F(RecoverySheet, SaysWhereAgeIsWhereTheFilesAreAndHowKeyTxtIsWritten) {
    for (const QString& words :
         {u"age.exe est livré dans le dossier de Kestrova"_s, u"le paquet « age »"_s,
          u"Applications/<nom de l'application>"_s, u"en majuscules"_s, u"sans espace"_s,
          u"sans marque d'ordre d'octets (BOM)"_s, u"Encodage : « UTF-8 »"_s,
          u"invite de commandes"_s, u"mvcloud-lic --app-key CLÉ-DE-L-APPLICATION C:\\Mirovel 5"_s,
          u"mvcloud-lic --take-key C:\\Mirovel"_s, u"« Mode Restauration »"_s,
          u"mvcloud-lic --check DOSSIER --key"_s, u"mvcloud-lic --new-key --replace"_s})
        EXPECT_TRUE(m_sheet.contains(words)) << words.toStdString();
    EXPECT_EQ(ageLines().size(), 2) << m_sheet.toStdString();
}

// In a Unix shell, with Debian's age on the path.
TEST_F(RecoverySheet, ItsLinesGiveBothFilesBackInAUnixShell) {
    writeKeyFile("\n");
    const QString path = QFileInfo(QStringLiteral(KESTROVA_AGE)).path() + u":/usr/bin:/bin"_s;
    for (const QString& line : ageLines()) {
        // The shell itself sets the path: under Wine the Linux side runs it, and runs no env.
        const auto typed =
            run(u"sh"_s, {u"-c"_s, u"PATH=$1; export PATH; eval \"$2\""_s, u"sh"_s, path, line},
                m_work.path());
        EXPECT_EQ(typed.exitCode, 0) << line.toStdString() << ": " << typed.output.toStdString();
    }
    expectBothFilesBack();
}

// In a Windows command prompt (cmd under Wine), with the age.exe of the Windows package copied
// into the folder, and key.txt as Notepad saves it (CRLF).
TEST_F(RecoverySheet, ItsLinesGiveBothFilesBackInAWindowsCommandPrompt) {
#ifndef _WIN32
    const QString wine = QStringLiteral(KESTROVA_WINE);
    if (wine.isEmpty())
        GTEST_SKIP() << "Wine is not installed: the Windows command prompt cannot be tried";
#endif
    const QString ageExe = QStringLiteral(KESTROVA_WINDOWS_AGE_DIR) + u"/age.exe"_s;
    ASSERT_TRUE(QFileInfo(ageExe).isFile())
        << "no age.exe: run scripts/windows-age.sh, then configure again (test.sh does both)";
    ASSERT_TRUE(QFile::copy(ageExe, m_work.filePath(u"age.exe"_s)));
    writeKeyFile("\r\n");
    QByteArray typed;
    for (const QString& line : ageLines())
        typed += line.toUtf8() + "\r\n";
    writeFile(m_work.filePath(u"lignes.bat"_s), typed);

#ifdef _WIN32
    // This program runs in the Windows prompt's own system already.
    const auto prompt = run(u"cmd.exe"_s, {u"/c"_s, u"lignes.bat"_s}, m_work.path());
    std::cout << prompt.output.toStdString() << std::endl;
    EXPECT_EQ(prompt.exitCode, 0);
    expectBothFilesBack();
#else
    QTemporaryDir home;
    const QStringList environment = {u"WINEPREFIX="_s + home.filePath(u"prefix"_s),
                                     u"WINEARCH=win64"_s, u"WINEDEBUG=-all"_s};
    const auto boot = run(u"env"_s, environment + QStringList{u"wineboot"_s, u"-i"_s});
    ASSERT_EQ(boot.exitCode, 0) << boot.output.toStdString();
    const auto prompt =
        run(u"env"_s, environment + QStringList{wine, u"cmd"_s, u"/c"_s, u"lignes.bat"_s},
            m_work.path());
    std::cout << prompt.output.toStdString() << std::endl;
    EXPECT_EQ(prompt.exitCode, 0);
    expectBothFilesBack();
    run(u"env"_s, environment + QStringList{u"wineserver"_s, u"-k"_s});
#endif
}
