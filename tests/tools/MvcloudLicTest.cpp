/*
 * Drives the command-line tool as a separate run and checks what it prints, its exit code and the
 * files it leaves in a temporary folder. The first tests cover writing an account from a token on
 * standard input, the refusals, the start of a lasting connection and the help text. The
 * EncryptionKey fixture then begins with an account without a key and follows a key being made,
 * shown, kept, taken back or refused. Results are read back through readCloudAccount, so a file
 * counts as right only if the application's own reader accepts it. Exit code 1 stands for a
 * refused value or a failed action, 2 for a wrong command line.
 */
#include "kestrova/cloud/CloudAccount.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/crypto/AgeEncryptingReader.h"

#include "OwnerOnlyAccess.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::formatCloudAccount;
using kestrova::cloud::readCloudAccount;
using kestrova::testing::runTool;
using kestrova::testing::ToolResult;

namespace {

const QString Token = u"sl.BFx-9_kq.Z0yT~w"_s;

} // namespace

TEST(MvcloudLic, AWrittenTokenLoadsBackAsTheSameToken) {
    // The token may end with a line feed, with a carriage return and line feed, or with the end of
    // the input. None of these bytes may become part of the stored token.
    const QByteArray inputs[] = {Token.toUtf8() + '\n', Token.toUtf8() + "\r\n", Token.toUtf8()};
    for (const QByteArray& input : inputs) {
        QTemporaryDir base;
        const ToolResult result = runTool({base.path(), u"5"_s}, input);
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        EXPECT_FALSE(result.output.contains(Token));
        const auto account = readCloudAccount(base.path());
        // An ASSERT would leave the whole test here. Recording the failure and going on lets the
        // remaining line endings be tried, and keeps the empty optional from being dereferenced.
        if (!account) {
            ADD_FAILURE() << "no account file was written";
            continue;
        }
        EXPECT_EQ(account->token, Token);
        EXPECT_EQ(account->olimit, u"5"_s);

        const QString file = base.filePath(u"mvcloud.lic"_s);
        // The file must hold exactly what formatCloudAccount gives for these two values, with
        // nothing before or after.
        EXPECT_EQ(kestrova::testing::readFile(file), formatCloudAccount({Token, u"5"_s}));
        // An empty string means that no fault was found in the file's access rights.
        EXPECT_EQ(kestrova::testing::ownerOnlyAccessFault(file), QString());
    }
}

TEST(MvcloudLic, AnExistingFileIsReplaced) {
    QTemporaryDir base;
    kestrova::testing::writeFile(base.filePath(u"mvcloud.lic"_s), "old content\n");
    // The limit differs from the 5 used elsewhere, so the value read back must come from this
    // command line.
    ASSERT_EQ(runTool({base.path(), u"12"_s}, Token.toUtf8() + '\n').exitCode, 0);
    const auto account = readCloudAccount(base.path());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->token, Token);
    EXPECT_EQ(account->olimit, u"12"_s);
}

TEST(MvcloudLic, RefusesWhatKestrovaCouldNotUseAndWritesNothing) {
    QTemporaryDir base;
    const QByteArray token = Token.toUtf8() + '\n';
    // The codes separate two kinds of refusal. A value that is present but unusable, such as a
    // limit of +3, gives 1; a missing or surplus argument, such as a token on the command line,
    // gives 2. The accented token is spelled as UTF-8 bytes, and the letter t after \xA9 ends that
    // escape because it is not a hexadecimal digit.
    const struct {
        const char* label;
        QStringList arguments;
        QByteArray input;
        int exitCode;
    } cases[] = {
        {"empty token", {base.path(), u"5"_s}, "\n", 1},
        {"no input", {base.path(), u"5"_s}, "", 1},
        {"token with a space", {base.path(), u"5"_s}, "sl.ab cd\n", 1},
        {"token with accents", {base.path(), u"5"_s}, "sl.\xC3\xA9t\xC3\xA9\n", 1},
        {"limit not a number", {base.path(), u"cinq"_s}, token, 1},
        {"limit zero", {base.path(), u"0"_s}, token, 1},
        {"limit negative", {base.path(), u"-3"_s}, token, 1},
        {"limit with a sign", {base.path(), u"+3"_s}, token, 1},
        {"missing folder", {base.filePath(u"nowhere"_s), u"5"_s}, token, 1},
        {"limit missing", {base.path()}, token, 2},
        {"token on the command line", {base.path(), u"5"_s, Token}, token, 2},
        {"app key without its value", {base.path(), u"5"_s, u"--app-key"_s}, token, 2},
        {"two app keys",
         {u"--app-key"_s, u"a"_s, u"--app-key"_s, u"b"_s, base.path(), u"5"_s},
         token,
         2},
        {"app key with a space", {u"--app-key"_s, u"k7 x"_s, base.path(), u"5"_s}, token, 1},
    };
    // The cases share one folder, so a file written by one of them would also fail the existence
    // check of those after it.
    for (const auto& c : cases) {
        const ToolResult result = runTool(c.arguments, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode)
            << c.label << ": " << result.output.toStdString() << result.abnormal.toStdString();
        EXPECT_FALSE(result.output.isEmpty()) << c.label;
        // Looks for a middle part of the token, so that a message quoting only a piece of it is
        // caught too. This matters most for the case that puts the token on the command line.
        EXPECT_FALSE(result.output.contains(u"BFx-9_kq"_s)) << c.label;
        EXPECT_FALSE(QFile::exists(base.filePath(u"mvcloud.lic"_s))) << c.label;
    }
}

TEST(MvcloudLic, ALastingConnectionStartsAtTheServiceAuthorisationPage) {
    // No code pasted: the tool stops after printing the address, before any request.
    QTemporaryDir base;
    const ToolResult result = runTool({u"--app-key"_s, u"k7app"_s, base.path(), u"5"_s}, "\n");
    EXPECT_EQ(result.exitCode, 1);
    const QStringList lines = result.output.split(u'\n');
    // The address must start its own line, and the & after k7app makes sure that the application
    // key ends there.
    const auto address = std::find_if(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.startsWith(u"https://www.dropbox.com/oauth2/authorize?client_id=k7app&"_s);
    });
    ASSERT_NE(address, lines.cend()) << result.output.toStdString();
    // Offline access is what makes the service grant a refresh token, without which the connection
    // could not last.
    EXPECT_TRUE(address->contains(u"&token_access_type=offline&"_s));
    // The line ends with the challenge method, so no punctuation may follow the address, which the
    // owner copies into a browser.
    EXPECT_TRUE(address->endsWith(u"&code_challenge_method=S256"_s));
    EXPECT_TRUE(result.output.contains(u"no authorisation code was read"_s));
    EXPECT_FALSE(QFile::exists(base.filePath(u"mvcloud.lic"_s)));
}

TEST(MvcloudLic, HelpSpeaksFrenchAndEnglish) {
    const ToolResult result = runTool({u"--help"_s}, {});
    EXPECT_EQ(result.exitCode, 0);
    // Each French phrase is paired with its English counterpart for most of the list, so dropping
    // one language from the help fails here.
    for (const QString& words :
         {u"jeton d'accès du compte est lu sur l'entrée"_s,
          u"access token is read from standard input"_s,
          u"Utilisation : mvcloud-lic DOSSIER LIMITE"_s, u"Usage: mvcloud-lic FOLDER LIMIT"_s,
          u"nombre de sauvegardes en"_s, u"number of online backups to keep"_s,
          u"mvcloud-lic --app-key CLÉ DOSSIER LIMITE"_s,
          u"mvcloud-lic --app-key KEY FOLDER LIMIT"_s, u"Connexion durable"_s,
          u"Lasting connection"_s, u"--new-key [--replace] DOSSIER"_s,
          u"--take-key [--replace] FOLDER"_s, u"fiche de secours"_s, u"recovery sheet"_s})
        EXPECT_TRUE(result.output.contains(words)) << words.toStdString();
}

namespace {

// A fixed key and the recipient that belongs to it, so that a key taken back can be checked
// against a known result and not against one computed by the same code.
const QString Identity =
    u"AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0"_s;
const QString Recipient = u"age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef"_s;

class EncryptionKey : public ::testing::Test {
protected:
    // The account starts with a token and a limit but no key, which lets --new-key and --take-key
    // work without --replace.
    void SetUp() override { writeAccount(formatCloudAccount({Token, u"5"_s})); }

    void writeAccount(const QByteArray& bytes) {
        kestrova::testing::writeFile(m_base.filePath(u"mvcloud.lic"_s), bytes);
    }
    // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded
    // and an empty account returned for the caller to go on with.
    kestrova::cloud::CloudAccount account() {
        const auto read = readCloudAccount(m_base.path());
        EXPECT_TRUE(read);
        return read.value_or(kestrova::cloud::CloudAccount{});
    }
    QString sheetPath() const { return m_base.filePath(u"mvcloud-cle-de-secours.txt"_s); }

    QTemporaryDir m_base;
};

// The identity is asked for only when there is a key. Without one the result is empty.
QString recipientOf(const kestrova::cloud::CloudAccount& account) {
    return account.key.encrypts()
               ? QString::fromStdString(account.key.identity().recipient().text())
               : QString();
}

} // namespace

// The key goes onto line 5 and the sheet beside the file; following the sheet by hand, the age
// tool decrypts what Kestrova encrypts to that key.
TEST_F(EncryptionKey, NewKeyWritesLineFiveAndARecoverySheetThatAgeCanUse) {
    const ToolResult result = runTool({u"--new-key"_s, m_base.path()}, {});
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    const kestrova::cloud::CloudAccount written = account();
    ASSERT_TRUE(written.key.encrypts());
    EXPECT_EQ(written.token, Token);
    EXPECT_EQ(written.olimit, u"5"_s);
    const QString recipient = recipientOf(written);
    EXPECT_TRUE(result.output.contains(recipient));
    EXPECT_TRUE(result.output.contains(sheetPath()));
    // The recipient may be printed, but the secret key belongs on the sheet and must not reach the
    // console.
    EXPECT_FALSE(result.output.contains(u"AGE-SECRET-KEY"_s));

    const QString sheet = QString::fromUtf8(kestrova::testing::readFile(sheetPath()));
    EXPECT_EQ(kestrova::testing::ownerOnlyAccessFault(sheetPath()), QString());
    for (const QString& words :
         {recipient, QDate::currentDate().toString(u"dd/MM/yyyy"_s),
          u"age -d -i key.txt -o \"<nom>.zip\" \"<nom>.zip.age\""_s, u"loin de l'ordinateur"_s,
          u"ne l'utilisez pas"_s, u"mvcloud-lic --take-key"_s})
        EXPECT_TRUE(sheet.contains(words)) << words.toStdString();
    // The key must stand alone on its line: 16 characters of prefix and 58 more, 74 in all. A
    // trailing blank or carriage return would keep the line from matching.
    const QStringList keyLines =
        sheet.split(u'\n').filter(QRegularExpression(u"^AGE-SECRET-KEY-1[0-9A-Z]{58}$"_s));
    ASSERT_EQ(keyLines.size(), 1) << sheet.toStdString();

    const QString keyFile = m_base.filePath(u"key.txt"_s);
    kestrova::testing::writeFile(keyFile, keyLines[0].toUtf8() + '\n');
    const QString plain = m_base.filePath(u"b.zip"_s);
    // The age format encrypts in chunks of 65536 bytes, so 70000 bytes fill one chunk and leave
    // 4464 for a second. The round trip thus crosses a chunk boundary.
    const QByteArray bytes = kestrova::testing::randomBytes(70000);
    kestrova::testing::writeFile(plain, bytes);
    // Encryption uses the key read from the account file and decryption the one copied from the
    // sheet, so the test succeeds only if the two belong together.
    kestrova::crypto::encryptAgeFile(plain, plain + u".age"_s, written.key.identity().recipient());
    const QString back = m_base.filePath(u"back.zip"_s);
    const auto age =
        kestrova::testing::run(QStringLiteral(KESTROVA_AGE),
                               {u"-d"_s, u"-i"_s, keyFile, u"-o"_s, back, plain + u".age"_s});
    ASSERT_EQ(age.exitCode, 0) << age.output.toStdString();
    EXPECT_EQ(kestrova::testing::readFile(back), bytes);
}

TEST_F(EncryptionKey, ANewKeyNeverReplacesAKeyAndRewritingTheAccountKeepsIt) {
    ASSERT_EQ(runTool({u"--new-key"_s, m_base.path()}, {}).exitCode, 0);
    const QString recipient = recipientOf(account());
    // Refused without --replace. The checks below make sure that neither the key nor the set of
    // sheets has changed.
    const ToolResult again = runTool({u"--new-key"_s, m_base.path()}, {});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.output.contains(u"contient déjà une clé"_s)) << again.output.toStdString();
    EXPECT_EQ(recipientOf(account()), recipient);
    EXPECT_FALSE(QFile::exists(m_base.filePath(u"mvcloud-cle-de-secours-2.txt"_s)));

    // Writing the account again from a token replaces the limit, 5 by 7, but has to carry the
    // existing key over. Losing it would leave later backups without the key their owner has on
    // paper.
    ASSERT_EQ(runTool({m_base.path(), u"7"_s}, Token.toUtf8() + '\n').exitCode, 0);
    EXPECT_EQ(account().olimit, u"7"_s);
    EXPECT_EQ(recipientOf(account()), recipient);

    const ToolResult shown = runTool({u"--show-key"_s, m_base.path()}, {});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.output.contains(recipient)) << shown.output.toStdString();
    EXPECT_FALSE(shown.output.contains(u"AGE-SECRET-KEY-1"_s));
}

TEST_F(EncryptionKey, TakesBackAKeyTypedOrPasted) {
    // Having no key is a valid state and not an error, hence exit code 0.
    const ToolResult none = runTool({u"--show-key"_s, m_base.path()}, {});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.output.contains(u"Aucune clé de chiffrement"_s));
    // From paper: in lower case, with spaces around.
    const QByteArray typed = "  " + Identity.toLower().toUtf8() + " \r\n";
    const ToolResult result = runTool({u"--take-key"_s, m_base.path()}, typed);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(recipientOf(account()), Recipient);
    EXPECT_EQ(account().token, Token);
    EXPECT_TRUE(result.output.contains(Recipient));
    // The key was typed in lower case, so the comparison ignores case to catch an echo in either
    // form.
    EXPECT_FALSE(result.output.contains(Identity, Qt::CaseInsensitive));
    // The owner already has the sheet for a key that is taken back, so no new one is written.
    EXPECT_FALSE(QFile::exists(sheetPath()));
}

TEST_F(EncryptionKey, RefusesAMistypedKeyAndChangesNothing) {
    QString mistyped = Identity;
    // Picks P if the character is already Q, so the key is certain to differ from the valid one in
    // one place.
    mistyped[50] = mistyped[50] == u'Q' ? u'P' : u'Q';
    // The full key has 74 characters, so left(73) drops just the last. Both damaged keys are still
    // recognised as keys and fail their check, while a recipient or an empty line is turned down
    // as not being a key at all.
    const struct {
        const char* label;
        QByteArray input;
        QString words;
    } cases[] = {
        {"one character changed", mistyped.toUtf8() + '\n', u"ne passe pas son contrôle"_s},
        {"one character missing", Identity.left(73).toUtf8() + '\n',
         u"ne passe pas son contrôle"_s},
        {"a recipient", Recipient.toUtf8() + '\n', u"ce n'est pas une clé"_s},
        {"nothing", "\n", u"ce n'est pas une clé"_s},
    };
    const QByteArray before = kestrova::testing::readFile(m_base.filePath(u"mvcloud.lic"_s));
    for (const auto& c : cases) {
        const ToolResult result = runTool({u"--take-key"_s, m_base.path()}, c.input);
        EXPECT_EQ(result.exitCode, 1) << c.label;
        EXPECT_TRUE(result.output.contains(c.words))
            << c.label << ": " << result.output.toStdString();
        // The changed character is at index 50 and the missing one at the end, so both damaged
        // keys still begin with this text and an echo of either would be found.
        EXPECT_FALSE(result.output.contains(u"AGE-SECRET-KEY-1EGT"_s)) << c.label;
        EXPECT_EQ(kestrova::testing::readFile(m_base.filePath(u"mvcloud.lic"_s)), before)
            << c.label;
    }
}

TEST_F(EncryptionKey, AnUnreadableKeyIsNeverWrittenOverUnlessAKeyIsTakenBack) {
    writeAccount(formatCloudAccount({Token, u"5"_s}) + "\n\n" +
                 kestrova::archive::maskchars(u"AGE-SECRET-KEY-1QQQ"_s).toUtf8() + '\n');
    // The third form only rewrites the token and limit, yet it must refuse as well: it would have
    // to keep a key that it cannot read.
    for (const QStringList& arguments :
         {QStringList{u"--show-key"_s, m_base.path()}, QStringList{u"--new-key"_s, m_base.path()},
          QStringList{m_base.path(), u"5"_s}}) {
        const ToolResult result = runTool(arguments, Token.toUtf8() + '\n');
        EXPECT_EQ(result.exitCode, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.output.contains(u"illisible"_s)) << result.output.toStdString();
    }
    // No --replace is needed here, unlike when a different readable key is installed.
    ASSERT_EQ(runTool({u"--take-key"_s, m_base.path()}, Identity.toUtf8() + '\n').exitCode, 0);
    EXPECT_EQ(recipientOf(account()), Recipient);
}

TEST(MvcloudLicKey, NeedsAnAccountFileAndTheFolderAlone) {
    QTemporaryDir base;
    const ToolResult missing = runTool({u"--new-key"_s, base.path()}, {});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.output.contains(u"aucun fichier « mvcloud.lic »"_s));
    // Surplus, missing or conflicting arguments are reported as a wrong command line, code 2, even
    // though this folder has no account file either.
    EXPECT_EQ(runTool({u"--new-key"_s, base.path(), u"5"_s}, {}).exitCode, 2);
    EXPECT_EQ(runTool({u"--show-key"_s}, {}).exitCode, 2);
    EXPECT_EQ(runTool({u"--new-key"_s, u"--take-key"_s, base.path()}, {}).exitCode, 2);
    EXPECT_FALSE(QFile::exists(base.filePath(u"mvcloud.lic"_s)));
}
