#include "kestrova/cloud/CloudAccount.h"

#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::formatCloudAccount;
using kestrova::cloud::readCloudAccount;

namespace {

const QString Token = u"sl.BFx-9_kq.Z0yT~w"_s;

struct ToolResult {
    int exitCode = -1;
    QString output; // standard output and error together
};

ToolResult runTool(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KESTROVA_MVCLOUD_LIC), arguments);
    ToolResult result;
    if (!process.waitForStarted())
        return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

} // namespace

TEST(MvcloudLic, AWrittenTokenLoadsBackAsTheSameToken) {
    const QByteArray inputs[] = {Token.toUtf8() + '\n', Token.toUtf8() + "\r\n", Token.toUtf8()};
    for (const QByteArray& input : inputs) {
        QTemporaryDir base;
        const ToolResult result = runTool({base.path(), u"5"_s}, input);
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        EXPECT_FALSE(result.output.contains(Token));
        const auto account = readCloudAccount(base.path());
        if (!account) {
            ADD_FAILURE() << "no account file was written";
            continue;
        }
        EXPECT_EQ(account->token, Token);
        EXPECT_EQ(account->olimit, u"5"_s);

        const QString file = base.filePath(u"mvcloud.lic"_s);
        EXPECT_EQ(kestrova::testing::readFile(file), formatCloudAccount({Token, u"5"_s}));
        // Owner, group and others: only the owner reads and writes it.
        EXPECT_EQ(QFile::permissions(file) & QFileDevice::Permissions(0x7077),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST(MvcloudLic, AnExistingFileIsReplaced) {
    QTemporaryDir base;
    kestrova::testing::writeFile(base.filePath(u"mvcloud.lic"_s), "old content\n");
    ASSERT_EQ(runTool({base.path(), u"12"_s}, Token.toUtf8() + '\n').exitCode, 0);
    const auto account = readCloudAccount(base.path());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->token, Token);
    EXPECT_EQ(account->olimit, u"12"_s);
}

TEST(MvcloudLic, RefusesWhatKestrovaCouldNotUseAndWritesNothing) {
    QTemporaryDir base;
    const QByteArray token = Token.toUtf8() + '\n';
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
    for (const auto& c : cases) {
        const ToolResult result = runTool(c.arguments, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.label << ": " << result.output.toStdString();
        EXPECT_FALSE(result.output.isEmpty()) << c.label;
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
    const auto address = std::find_if(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.startsWith(u"https://www.dropbox.com/oauth2/authorize?client_id=k7app&"_s);
    });
    ASSERT_NE(address, lines.cend()) << result.output.toStdString();
    EXPECT_TRUE(address->contains(u"&token_access_type=offline&"_s));
    EXPECT_TRUE(address->endsWith(u"&code_challenge_method=S256"_s));
    EXPECT_TRUE(result.output.contains(u"no authorisation code was read"_s));
    EXPECT_FALSE(QFile::exists(base.filePath(u"mvcloud.lic"_s)));
}

TEST(MvcloudLic, HelpSpeaksFrenchAndEnglish) {
    const ToolResult result = runTool({u"--help"_s}, {});
    EXPECT_EQ(result.exitCode, 0);
    for (const QString& words :
         {u"jeton d'accès du compte est lu sur l'entrée"_s,
          u"access token is read from standard input"_s,
          u"Utilisation : mvcloud-lic DOSSIER LIMITE"_s, u"Usage: mvcloud-lic FOLDER LIMIT"_s,
          u"nombre de sauvegardes en"_s, u"number of online backups to keep"_s,
          u"mvcloud-lic --app-key CLÉ DOSSIER LIMITE"_s,
          u"mvcloud-lic --app-key KEY FOLDER LIMIT"_s, u"Connexion durable"_s,
          u"Lasting connection"_s})
        EXPECT_TRUE(result.output.contains(words)) << words.toStdString();
}
