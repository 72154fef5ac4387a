/*
 * Runs the command-line tool on a temporary folder with an account file and checks when the key in
 * that file may give way to another. The fixture writes the account with a freshly generated key,
 * the tests pass arguments and standard input through runTool, and the outcome is read back from
 * disk as well as from the printed text. A refused run must leave the account file byte for byte
 * as it was, so its bytes are compared before and after. The last test uses no fixture: it checks
 * that --replace is turned down beside other commands and that no file appears.
 */
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/crypto/AgeKeys.h"
#include "kestrova/crypto/Secret.h"

#include "TestFiles.h"
#include "ToolRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::crypto::AgeIdentity;
using kestrova::testing::readFile;
using kestrova::testing::runTool;
using kestrova::testing::ToolResult;

namespace {

QString recipientOf(const AgeIdentity& key) {
    return QString::fromStdString(key.recipient().text());
}

// The secret key as --take-key reads it from standard input: its text, then a line feed.
QByteArray keyLine(const AgeIdentity& key) {
    kestrova::crypto::SecretText text;
    key.writeText(text);
    return QByteArray::fromStdString(text.text()) + '\n';
}

// An account file holding the key installed.
class KeyChange : public ::testing::Test {
protected:
    // The file is written here without the tool, so the starting key is known before the command
    // under test runs.
    void SetUp() override {
        kestrova::cloud::CloudAccount account{u"sl.token"_s, u"5"_s};
        account.key = kestrova::cloud::AccountKey(m_installed);
        kestrova::testing::writeFile(accountPath(), kestrova::cloud::formatCloudAccount(account));
    }

    QString accountPath() const { return m_base.filePath(u"mvcloud.lic"_s); }
    // Reads the file again at each call, so it sees what the last run wrote. An unreadable file or
    // one without a key gives an empty string, which cannot equal the recipient of a real key.
    QString installedRecipient() const {
        const auto account = kestrova::cloud::readCloudAccount(m_base.path());
        return account && account->key.encrypts()
                   ? QString::fromStdString(account->key.identity().recipient().text())
                   : QString();
    }

    QTemporaryDir m_base;
    const AgeIdentity m_installed = AgeIdentity::generate();
};

// Expected after a real replacement, and expected to be absent when the same key is taken again.
const QString OldSheetNeeded = u"ne se déchiffrent qu'avec l'ancienne fiche de secours"_s;

} // namespace

// Taking back a key other than the one installed changes nothing and says how to replace it; with
// --replace it replaces it and says that the old backups need the old sheet.
TEST_F(KeyChange, TakingAnotherKeyNeedsReplace) {
    const AgeIdentity other = AgeIdentity::generate();
    const QByteArray before = readFile(accountPath());

    const ToolResult refused = runTool({u"--take-key"_s, m_base.path()}, keyLine(other));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(u"mvcloud-lic --take-key --replace DOSSIER"_s))
        << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(recipientOf(m_installed)));
    EXPECT_TRUE(refused.output.contains(u"fiche de secours"_s));
    EXPECT_EQ(readFile(accountPath()), before);

    // The same key line is given again, so --replace alone makes the difference between refusal
    // and success.
    const ToolResult replaced =
        runTool({u"--take-key"_s, u"--replace"_s, m_base.path()}, keyLine(other));
    ASSERT_EQ(replaced.exitCode, 0) << replaced.output.toStdString();
    EXPECT_EQ(installedRecipient(), recipientOf(other));
    EXPECT_TRUE(replaced.output.contains(OldSheetNeeded)) << replaced.output.toStdString();
    // The recipient of the key that was replaced is still printed, since older backups remain tied
    // to it.
    EXPECT_TRUE(replaced.output.contains(recipientOf(m_installed)));
}

// The key installed, typed again from its sheet, is no change: nothing to replace, nothing to keep.
TEST_F(KeyChange, TakingTheInstalledKeyAgainIsNoChange) {
    const ToolResult again = runTool({u"--take-key"_s, m_base.path()}, keyLine(m_installed));
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(installedRecipient(), recipientOf(m_installed));
    EXPECT_FALSE(again.output.contains(OldSheetNeeded));
}

// --new-key refuses a file with a key and names --new-key --replace; with it, a new key and a new
// sheet beside the old one, which stays.
TEST_F(KeyChange, ANewKeyInPlaceOfAnotherNeedsReplaceAndKeepsTheOldSheet) {
    const QString oldSheet = m_base.filePath(u"mvcloud-cle-de-secours.txt"_s);
    // Any text will do: it only has to be recognisable afterwards, to show that the old sheet was
    // not overwritten.
    kestrova::testing::writeFile(oldSheet, "the old sheet");
    const QByteArray before = readFile(accountPath());

    const ToolResult refused = runTool({u"--new-key"_s, m_base.path()}, {});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(u"mvcloud-lic --new-key --replace DOSSIER"_s))
        << refused.output.toStdString();
    // The advice must fit the command that was run, so a refused --new-key does not send the owner
    // to --take-key.
    EXPECT_FALSE(refused.output.contains(u"--take-key"_s)) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(u"l'ancienne fiche de secours"_s));
    EXPECT_EQ(readFile(accountPath()), before);
    EXPECT_FALSE(QFile::exists(m_base.filePath(u"mvcloud-cle-de-secours-2.txt"_s)));

    const ToolResult made = runTool({u"--new-key"_s, u"--replace"_s, m_base.path()}, {});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString fresh = installedRecipient();
    // This check must come first: an empty string would differ from the old recipient and would
    // also count as contained in the new sheet.
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, recipientOf(m_installed));
    const QString newSheet = m_base.filePath(u"mvcloud-cle-de-secours-2.txt"_s);
    // Ties the new sheet to the key now in the account file. The sheet takes the suffix -2 because
    // the plain name is in use.
    EXPECT_TRUE(QString::fromUtf8(readFile(newSheet)).contains(fresh));
    EXPECT_EQ(readFile(oldSheet), "the old sheet");
    EXPECT_TRUE(made.output.contains(newSheet));
    EXPECT_TRUE(made.output.contains(OldSheetNeeded)) << made.output.toStdString();
}

TEST(KeyChangeOption, GoesOnlyWithNewKeyAndTakeKey) {
    QTemporaryDir base;
    for (const QStringList& arguments : {QStringList{u"--show-key"_s, u"--replace"_s, base.path()},
                                         QStringList{u"--replace"_s, base.path(), u"5"_s}}) {
        // The second command line is complete apart from --replace and gets a usable token, so
        // only the option can cause the refusal. Exit code 2 marks a wrong command line, where the
        // refusals above give 1.
        const ToolResult result = runTool(arguments, "sl.token\n");
        EXPECT_EQ(result.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.output.contains(u"--replace ne va qu'avec"_s))
            << result.output.toStdString();
        EXPECT_FALSE(QFile::exists(base.filePath(u"mvcloud.lic"_s)));
    }
}
