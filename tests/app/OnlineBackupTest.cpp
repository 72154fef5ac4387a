#include "OnlineFixture.h"

#include "kestrova/controls/ProgressWheel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::MessageBox;
using kestrova::testing::OnlineTest;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

const QString Waiting = u"Veuillez patienter, la sauvegarde est en cours ..."_s;
const QString Failed = u"Erreur, la sauvegarde en ligne a échoué"_s;

class OnlineBackupTest : public OnlineTest {
protected:
    // A single-upload limit below the archive and above its sidecar, in the client and the
    // service, so that the archive can only go up in an upload session of a few chunks.
    static constexpr qint64 SmallLimit = 256;

    // Empties the account and the status file, then opens the window on the service with the
    // archive sent in one request or in an upload session.
    void openAgain(const QString& olimit, bool session) {
        QDir(m_service.storage()).removeRecursively();
        QDir().mkpath(m_service.storage());
        QFile::remove(at(u"transit"_s));
        kestrova::cloud::ServiceSettings settings = m_service.settings();
        if (session) {
            settings.singleUploadLimit = SmallLimit;
            settings.uploadChunkSize = SmallLimit / 2;
        }
        m_service.setSingleUploadLimit(settings.singleUploadLimit);
        openOnline(olimit, settings);
    }

    // The backup ran to its end: folder, both files, code 1, Connect disabled.
    void expectStored(const QString& name, const QByteArray& status) {
        EXPECT_EQ(lbl3(), u"Sauvegarde terminée"_s);
        EXPECT_EQ(this->status(), status);
        EXPECT_FALSE(control(u"Connect"_s)->isEnabled());
        EXPECT_TRUE(QFileInfo(online(name + u'/' + name + u".zip"_s)).isFile());
        EXPECT_TRUE(QFileInfo(online(name + u'/' + name + u".zip.ini"_s)).isFile());
    }
};

TEST_F(OnlineBackupTest, TheModeButtonsSetThePanel) {
    openOnline(u"5"_s);
    auto* connect = control<QPushButton>(u"Connect"_s);
    auto* lst1 = control<QListWidget>(u"lst1"_s);
    EXPECT_TRUE(connect->isHidden());
    EXPECT_EQ(lbl3(), QString());

    click(u"btn6"_s);
    EXPECT_EQ(connect->text(), u"Sauvegarder"_s);
    EXPECT_TRUE(connect->isVisible());
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_FALSE(control(u"btn6"_s)->isEnabled());
    EXPECT_TRUE(control(u"btn7"_s)->isEnabled());
    EXPECT_TRUE(lst1->isHidden());
    EXPECT_TRUE(control(u"btn11"_s)->isHidden());
    EXPECT_EQ(lbl3(), u"Cliquez sur le bouton ci-dessous pour démarrer la sauvegarde"_s);

    makeOnlineFolders({u"Une"_s});
    click(u"btn7"_s);
    click(u"Connect"_s);
    ASSERT_EQ(lst1Items(), QStringList{u"\"Une\""_s});
    click(u"btn6"_s); // the list is hidden, its contents kept
    EXPECT_TRUE(lst1->isHidden());
    EXPECT_EQ(lst1Items(), QStringList{u"\"Une\""_s});

    click(u"btn7"_s);
    EXPECT_EQ(connect->text(), u"Se Connecter"_s);
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_TRUE(control(u"btn6"_s)->isEnabled());
    EXPECT_FALSE(control(u"btn7"_s)->isEnabled());
    EXPECT_TRUE(lst1->isVisible());
    EXPECT_TRUE(lst1Items().isEmpty());
    EXPECT_TRUE(control(u"btn11"_s)->isVisible());
    EXPECT_FALSE(control(u"btn11"_s)->isEnabled());
    EXPECT_EQ(lbl3(),
              u"Cliquez sur le bouton de connexion pour choisir une sauvegarde à restaurer"_s);
}

TEST_F(OnlineBackupTest, StoresTheLocalArchiveAndSidecarByteForByteInANewFolder) {
    openOnline(u"5"_s);
    backupOnline();

    const QString name = u"MvBcK 12-11-2018 20-59-00"_s;
    ASSERT_EQ(newOnlineName(), name);
    expectStored(name, "1");
    EXPECT_EQ(onlineRoot(), QStringList{name});
    // The local copies stay in the backup folder, identical to what went up.
    const QString local = at(u"backup/"_s + name + u".zip"_s);
    EXPECT_EQ(readFile(online(name + u'/' + name + u".zip"_s)), readFile(local));
    EXPECT_EQ(readFile(online(name + u'/' + name + u".zip.ini"_s)), readFile(local + u".ini"_s));
    EXPECT_EQ(control<kestrova::controls::TProgressWheel>(u"prgw1"_s)->position(), 16);
    EXPECT_EQ(takeRoutes(), (QStringList{u"files/list_folder"_s, u"files/create_folder_v2"_s,
                                         u"files/upload"_s, u"files/upload"_s}));
    EXPECT_FALSE(control(u"btn6"_s)->isEnabled());

    // A new backup needs a new choice of backup mode.
    m_now += 60;
    backupOnline();
    expectStored(newOnlineName(), "11");
    EXPECT_EQ(onlineRoot().size(), 2);
}

TEST_F(OnlineBackupTest, FilesLeftOutAreCountedInTheLabelAndListedBesideTheLocalArchive) {
    QFile::link(at(u"index.inf"_s), at(u"Mvmtn/lien"_s));
    openOnline(u"5"_s);
    backupOnline();

    const QString name = newOnlineName();
    EXPECT_EQ(lbl3(), u"Sauvegarde terminée : 1 fichier non sauvegardé"_s);
    EXPECT_EQ(status(), "1");
    EXPECT_EQ(readFile(at(u"backup/"_s + name + u".zip.log"_s)),
              "Mvmtn/lien : lien symbolique, non suivi\r\n");
    // Only the archive and its sidecar go up.
    EXPECT_EQ(QDir(online(name)).entryList(QDir::Files, QDir::Name),
              (QStringList{name + u".zip"_s, name + u".zip.ini"_s}));
}

// The limit counts as the service lists: N entries, files included; N > L deletes the first
// N - L + 1 listed folders, after both uploads.
TEST_F(OnlineBackupTest, KeepsTheNumberOfOnlineBackupsNearTheLimit) {
    struct Case {
        const char* what;
        QString olimit;
        QStringList folders;
        QStringList files;
        QStringList left; // besides the new backup
    };
    const Case cases[] = {
        {"five of five: nothing deleted",
         u"5"_s,
         {u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s},
         {},
         {u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s}},
        {"six of five: the first two deleted",
         u"5"_s,
         {u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s},
         {},
         {u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s}},
        {"one of one: nothing deleted", u"1"_s, {u"A1"_s}, {}, {u"A1"_s}},
        {"two of one: both deleted", u"1"_s, {u"A1"_s, u"A2"_s}, {}, {}},
        {"two folders and a file, limit two", u"2"_s, {u"A1"_s, u"A2"_s}, {u"B.txt"_s}, {}},
        {"one folder and four files, limit two",
         u"2"_s,
         {u"A1"_s},
         {u"B1.txt"_s, u"B2.txt"_s, u"B3.txt"_s, u"B4.txt"_s},
         {}},
        {"limit zero", u"0"_s, {u"A1"_s, u"A2"_s}, {}, {}},
        {"limit below zero, nothing online", u"-3"_s, {}, {}, {}},
        {"fewer than the limit", u"+4"_s, {u"A1"_s, u"A2"_s}, {}, {u"A1"_s, u"A2"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_service.storage()).removeRecursively();
        QDir().mkpath(m_service.storage());
        makeOnlineFolders(c.folders);
        for (const QString& file : c.files)
            writeFile(online(file), "a file in the root");
        QFile::remove(at(u"transit"_s));
        openOnline(c.olimit);
        backupOnline();

        expectStored(newOnlineName(), "1");
        QStringList expected = c.left + c.files;
        expected.append(newOnlineName());
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
        EXPECT_EQ(onlineRoot(), expected);
        // Every deletion came after the uploads.
        const QStringList routes = takeRoutes();
        ASSERT_GE(routes.size(), 4);
        EXPECT_EQ(routes.mid(0, 4),
                  (QStringList{u"files/list_folder"_s, u"files/create_folder_v2"_s,
                               u"files/upload"_s, u"files/upload"_s}));
        EXPECT_EQ(routes.size() - 4, c.folders.size() - c.left.size());
        m_now += 1;
    }
}

TEST_F(OnlineBackupTest, RepeatedBackupsAlternateBetweenTheLimitAndOneMore) {
    makeOnlineFolders({u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s});
    openOnline(u"5"_s);
    const QString first = newOnlineName();
    backupOnline();
    EXPECT_EQ(onlineRoot(), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, first}));

    m_now += 1;
    const QString second = newOnlineName();
    backupOnline();
    EXPECT_EQ(onlineRoot(), (QStringList{u"A3"_s, u"A4"_s, u"A5"_s, first, second}));
    expectStored(second, "11");
}

TEST_F(OnlineBackupTest, AnExistingFolderRefusedWithAConflictPassesSilently) {
    openOnline(u"5"_s);
    makeOnlineFolders({newOnlineName()});
    backupOnline();
    expectStored(newOnlineName(), "1");
}

TEST_F(OnlineBackupTest, AListingThatRaisesEndsTheBackupBeforeAnyChange) {
    makeOnlineFolders({u"A1"_s, u"A2"_s, u"A3"_s});
    openOnline(u"1"_s);
    m_service.failNext(503, "service en panne", u"files/list_folder"_s);
    backupOnline();

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(boxes[0].text, u"HTTP/1.1 503 Service Unavailable."_s);
    EXPECT_EQ(takeRoutes(), QStringList{u"files/list_folder"_s});
    EXPECT_EQ(onlineRoot(), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s}));
    EXPECT_EQ(lbl3(), Waiting);
    EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
    EXPECT_FALSE(statusExists());
    EXPECT_TRUE(QFileInfo(at(u"backup/"_s + newOnlineName() + u".zip"_s)).isFile());
}

TEST_F(OnlineBackupTest, AnUnreadableListingStopsTheBackupBeforeAnyChange) {
    makeOnlineFolders({u"A1"_s, u"A2"_s, u"A3"_s});
    openOnline(u"1"_s);
    const struct {
        int status;
        QByteArray body;
        QByteArray contentType;
    } answers[] = {
        {409, R"({"error_summary": "path/not_found/..", "error": {".tag": "path"}})",
         "application/json"},
        {400, R"(Error in call to API function "files/list_folder": bad)", "text/plain"},
        {200, "pas du JSON", "application/json"},
        {200, R"({"entries": [], "cursor": "c"})", "application/json"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.body.toStdString());
        m_service.failNext(answer.status, answer.body, u"files/list_folder"_s, {},
                           answer.contentType);
        backupOnline();
        EXPECT_EQ(lbl3(), u"Erreur, la liste des sauvegardes en ligne est illisible"_s);
        EXPECT_TRUE(lst1Items().isEmpty());
        EXPECT_EQ(takeRoutes(), QStringList{u"files/list_folder"_s});
        EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
    }
    EXPECT_EQ(onlineRoot(), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s}));
    EXPECT_FALSE(statusExists());
}

TEST_F(OnlineBackupTest, ALimitThatIsNoWholeNumberEndsTheBackupAfterTheListing) {
    makeOnlineFolders({u"A1"_s, u"A2"_s});
    for (const QString& olimit : {u""_s, u"cinq"_s, u" 5"_s, u"5 "_s, u"99999999999"_s}) {
        SCOPED_TRACE(olimit.toStdString());
        openOnline(olimit);
        backupOnline();
        const auto boxes = takeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
        EXPECT_EQ(boxes[0].text, u"'%1' n'est pas une valeur entière correcte."_s.arg(olimit));
        EXPECT_EQ(takeRoutes(), QStringList{u"files/list_folder"_s});
        EXPECT_EQ(lst1Items(), (QStringList{u"\"A1\""_s, u"\"A2\""_s}));
        EXPECT_EQ(lbl3(), Waiting);
    }
    EXPECT_EQ(onlineRoot(), (QStringList{u"A1"_s, u"A2"_s}));
    EXPECT_FALSE(statusExists());
}

// A failed upload is no success: the failure is told, nothing is deleted, no code is written and
// Connect stays enabled, so a second try can store the backup.
TEST_F(OnlineBackupTest, AFailedUploadDeletesNothingAndCanBeTriedAgain) {
    struct Case {
        const char* what;
        std::function<void(kestrova::testing::ServiceEmulator&)> fault;
        QStringList boxes;
    };
    const Case cases[] = {
        {"the archive answered 503",
         [](auto& service) { service.failNext(503, "en panne", u"files/upload"_s); },
         {u"erreur HTTP/1.1 503 Service Unavailable"_s}},
        {"the archive refused with 409",
         [](auto& service) {
             service.failNext(409, R"({"error_summary": "path/conflict/file/."})",
                              u"files/upload"_s, {}, "application/json");
         },
         {}},
        {"the sidecar refused with 429",
         [](auto& service) {
             service.stallNext(0, u"files/upload"_s); // the archive goes up as usual
             service.failNext(429, "too_many_requests", u"files/upload"_s);
         },
         {}},
        {"no answer to the archive",
         [](auto& service) { service.dropNext(u"files/upload"_s); },
         {u"erreur La requête REST a échoué : La connexion avec le serveur a été interrompue "
          u"anormalement"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_service.storage()).removeRecursively();
        makeOnlineFolders({u"A1"_s, u"A2"_s});
        QFile::remove(at(u"transit"_s));
        openOnline(u"1"_s);
        c.fault(m_service);
        backupOnline();

        QStringList shown;
        for (const MessageBox::Shown& box : takeBoxes()) {
            EXPECT_EQ(box.icon, MessageBox::Icon::None);
            shown << box.text;
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(lbl3(), Failed);
        EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
        EXPECT_FALSE(statusExists());
        EXPECT_TRUE(onlineRoot().contains(u"A1"_s));
        EXPECT_TRUE(onlineRoot().contains(u"A2"_s));
        EXPECT_FALSE(takeRoutes().contains(u"files/delete_v2"_s));

        m_now += 1;
        click(u"Connect"_s);
        EXPECT_TRUE(takeBoxes().empty());
        expectStored(newOnlineName(), "1");
        EXPECT_FALSE(onlineRoot().contains(u"A1"_s));
        m_now += 1;
    }
}

// The deletions come after the report: the new backup is stored whatever they meet.
TEST_F(OnlineBackupTest, ADeletionThatFailsLeavesTheStoredBackupReported) {
    makeOnlineFolders({u"A1"_s, u"A2"_s, u"A3"_s});
    openOnline(u"1"_s);
    // The first deletion is refused, which passes silently; the second raises, which ends the
    // backup there.
    m_service.failNext(409, R"({"error_summary": "path_lookup/not_found/."})", u"files/delete_v2"_s,
                       {}, "application/json");
    m_service.failNext(503, "en panne", u"files/delete_v2"_s);
    backupOnline();

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(boxes[0].text, u"HTTP/1.1 503 Service Unavailable."_s);
    expectStored(newOnlineName(), "1");
    EXPECT_EQ(onlineRoot(), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s, newOnlineName()}));
    EXPECT_EQ(takeRoutes().mid(4), (QStringList{u"files/delete_v2"_s, u"files/delete_v2"_s}));
}

TEST_F(OnlineBackupTest, ABuildThatFailsEndsTheBackupBeforeAnyRequest) {
    openOnline(u"5"_s);
    // A folder stands where the sidecar is to be written.
    const QString sidecar = at(u"backup/"_s + newOnlineName() + u".zip.ini"_s);
    QDir().mkpath(sidecar);
    backupOnline();
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
    EXPECT_TRUE(takeRoutes().isEmpty());
    EXPECT_EQ(lbl3(), Waiting);
    EXPECT_FALSE(statusExists());
}

// Done means proven: the service answered each upload with the content hash of the local file,
// whether the archive went up in one request or in an upload session.
TEST_F(OnlineBackupTest, ABackupIsDoneWhenTheServiceProvesBothFilesStored) {
    for (const bool session : {false, true}) {
        SCOPED_TRACE(session ? "the archive in a session" : "the archive in one request");
        openAgain(u"5"_s, session);
        backupOnline();

        const QString name = newOnlineName();
        expectStored(name, "1");
        const QString local = at(u"backup/"_s + name + u".zip"_s);
        ASSERT_GT(QFileInfo(local).size(), SmallLimit);
        ASSERT_LE(QFileInfo(local + u".ini"_s).size(), SmallLimit);
        EXPECT_EQ(readFile(online(name + u'/' + name + u".zip"_s)), readFile(local));
        EXPECT_EQ(readFile(online(name + u'/' + name + u".zip.ini"_s)),
                  readFile(local + u".ini"_s));
        const QStringList routes = takeRoutes();
        EXPECT_EQ(routes.contains(u"files/upload_session/finish"_s), session);
        EXPECT_EQ(routes.last(), u"files/upload"_s); // the sidecar
        m_now += 1;
    }
}

// A service that keeps a file with one byte changed, and answers with the hash of what it kept,
// is caught: the backup fails as a failed upload does, deletes nothing and writes no code.
TEST_F(OnlineBackupTest, ASilentlyCorruptedFileFailsTheBackup) {
    const struct {
        const char* what;
        QString corrupted;
        QString intact;
        bool session;
    } cases[] = {
        {"the archive, in one request", u".zip"_s, u".zip.ini"_s, false},
        {"the archive, in a session", u".zip"_s, u".zip.ini"_s, true},
        {"the sidecar", u".zip.ini"_s, u".zip"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openAgain(u"1"_s, c.session);
        makeOnlineFolders({u"A1"_s, u"A2"_s});
        m_service.corruptNextUpload(c.corrupted);
        backupOnline();

        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(lbl3(), Failed);
        EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
        EXPECT_FALSE(statusExists());
        const QString name = newOnlineName();
        EXPECT_EQ(onlineRoot(), (QStringList{u"A1"_s, u"A2"_s, name}));
        EXPECT_FALSE(takeRoutes().contains(u"files/delete_v2"_s));
        // The service does keep a spoilt copy, which nothing but the hash reveals.
        const QString kept = online(name + u'/' + name);
        const QString local = at(u"backup/"_s + name);
        EXPECT_NE(readFile(kept + c.corrupted), readFile(local + c.corrupted));
        EXPECT_EQ(QFileInfo(kept + c.corrupted).size(), QFileInfo(local + c.corrupted).size());
        EXPECT_EQ(readFile(kept + c.intact), readFile(local + c.intact));

        // The next try stores a whole backup and only then deletes.
        m_now += 1;
        click(u"Connect"_s);
        EXPECT_TRUE(takeBoxes().empty());
        expectStored(newOnlineName(), "1");
        EXPECT_EQ(onlineRoot(), QStringList{newOnlineName()});
        m_now += 1;
    }
}

} // namespace
