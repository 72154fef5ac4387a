/*
 * Checks what mvcloud-lic tells its user: the lines for a misuse, the examples in the help and the
 * messages for a file that cannot be written. The first two tests start the built program through
 * runTool and read its exit code and merged output. The last one calls runMvcloudLic through
 * runInProcess instead, so that OrdinaryUser can run it under another user and hand back the
 * collected error text.
 */
#include "Console.h"
#include "MvcloudLic.h"

#include "kestrova/cloud/CloudAccount.h"

#include "OrdinaryUser.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::OrdinaryUser;
using kestrova::testing::runTool;
using kestrova::testing::ToolResult;

// A command line the tool cannot follow: one line in French, then one in English, that say what
// is wrong and point to --help, and exit code 2; never the whole help.
TEST(ToolMessages, AMisuseSaysWhatIsWrongInOneLine) {
    QTemporaryDir base;
    const struct {
        const char* label;
        QStringList arguments;
        // Only the start of the message after "mvcloud-lic : ", so a case may stop before the
        // sentence ends.
        QString french;
    } cases[] = {
        {"an unknown option",
         {u"--frobnicate"_s, base.path()},
         u"option inconnue « --frobnicate »"_s},
        {"nothing", {}, u"il manque DOSSIER, le dossier de Kestrova."_s},
        {"no limit", {base.path()}, u"il manque LIMITE, le nombre de sauvegardes en ligne"_s},
        {"a key command without its folder", {u"--show-key"_s}, u"il manque DOSSIER"_s},
        {"one too many",
         {u"--new-key"_s, base.path(), u"5"_s},
         u"trop d'arguments : mvcloud-lic --new-key DOSSIER n'en prend pas d'autre."_s},
        {"two commands",
         {u"--new-key"_s, u"--show-key"_s, base.path()},
         u"une seule commande à la fois"_s},
        {"an app key without its value",
         {base.path(), u"5"_s, u"--app-key"_s},
         u"il manque la clé de l'application après --app-key."_s},
    };
    for (const auto& c : cases) {
        const ToolResult result = runTool(c.arguments, {});
        EXPECT_EQ(result.exitCode, 2) << c.label;
        // Without trimmed(), the last line end would make split() give a third, empty line.
        const QStringList lines = result.output.trimmed().split(u'\n');
        // An ASSERT, since lines[0] and lines[1] are read below and must exist.
        ASSERT_EQ(lines.size(), 2) << c.label << ": " << result.output.toStdString();
        EXPECT_TRUE(lines[0].startsWith(u"mvcloud-lic : "_s + c.french))
            << c.label << ": " << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(u"Voyez mvcloud-lic --help."_s)) << c.label;
        EXPECT_TRUE(lines[1].startsWith(u"mvcloud-lic: "_s)) << c.label;
        EXPECT_TRUE(lines[1].endsWith(u"See mvcloud-lic --help."_s)) << c.label;
    }
}

TEST(ToolMessages, HelpShowsWindowsExamplesBesideLinuxOnes) {
    const ToolResult result = runTool({u"--help"_s}, {});
    EXPECT_EQ(result.exitCode, 0);
    for (const QString& example :
         {u"mvcloud-lic --app-key k7x2p9q4w8e1r5t C:\\Mirovel 5"_s,
          u"mvcloud-lic --new-key C:\\Mirovel"_s, u"mvcloud-lic --take-key C:\\Mirovel"_s,
          u"mvcloud-lic --new-key /opt/mirovel"_s})
        EXPECT_TRUE(result.output.contains(example)) << example.toStdString();
}

namespace {

// What the tool reports, run in this process (or a child that is an ordinary user).
QString runInProcess(const QStringList& arguments, const QString& input) {
    QString errors;
    // Each prompt gets the same input as its answer, ordinary output is dropped, and errors are
    // gathered one a line.
    const kestrova::tools::Console console{
        [&](const char*, kestrova::tools::Echo) { return input; }, [](const QString&) {},
        [&](const QString& text) {
            errors += text + u'\n';
        }};
    kestrova::tools::runMvcloudLic(arguments, kestrova::cloud::ServiceSettings(), console);
    return errors;
}

} // namespace

// A folder the user may not write: each failure names its file, and the French line gives the
// system's reason in French, as Kestrova's own messages do.
TEST(ToolMessages, AFileThatCannotBeWrittenIsNamedWithTheReasonInFrench) {
    const OrdinaryUser user;
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(u"Mirovel"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Written while the folder still takes new files; mode 0555 below ends that. The first case
    // thus meets an account file that already exists.
    kestrova::testing::writeFile(folder + u"/mvcloud.lic"_s,
                                 kestrova::cloud::formatCloudAccount({u"sl.token"_s, u"5"_s}));
    user.own(folder);
    user.own(folder + u"/mvcloud.lic"_s);
    // QTemporaryDir makes its folder for its owner alone; 0755 lets the other user pass through it
    // to reach the folder under test.
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    // Mode 0555 lets the folder be listed and entered but takes no new, renamed or removed file,
    // even from its owner.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    const struct {
        const char* label;
        QStringList arguments;
        QString french;
    } cases[] = {
        {"the account file",
         {folder, u"5"_s},
         u"mvcloud-lic : impossible d'écrire « %1/mvcloud.lic » : Accès refusé."_s.arg(folder)},
        {"the recovery sheet",
         {u"--new-key"_s, folder},
         u"mvcloud-lic : impossible d'écrire la fiche de secours « %1/mvcloud-cle-de-secours.txt » "
         u": Accès refusé."_s.arg(folder)},
    };
    for (const auto& c : cases) {
        // The lambda's text comes back as outcome.output, and kind tells whether it ran at all.
        const OrdinaryUser::Outcome outcome =
            user.run(folder, [&] { return runInProcess(c.arguments, u"sl.token"_s); });
        // Where the test may not change user, nothing can be learnt about the messages, so it is
        // skipped and not failed.
        if (outcome.kind == OrdinaryUser::Outcome::Kind::CannotBecomeIt)
            GTEST_SKIP() << "cannot run as an ordinary user here: " << outcome.reason.toStdString();
        ASSERT_EQ(outcome.kind, OrdinaryUser::Outcome::Kind::Ran) << outcome.reason.toStdString();
        const QStringList lines = outcome.output.trimmed().split(u'\n');
        ASSERT_EQ(lines.size(), 2) << c.label << ": " << outcome.output.toStdString();
        // The French line is compared whole, reason included; the English one only has to name the
        // folder.
        EXPECT_EQ(lines[0].toStdString(), c.french.toStdString()) << c.label;
        EXPECT_TRUE(lines[1].contains(folder)) << c.label;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
