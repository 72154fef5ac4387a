#include "OnlineFixture.h"

#include "SystemFiles.h"

#include "kestrova/controls/ProgressWheel.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::MessageDialog;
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

    // The paths that delete_v2 was asked for since the last look, in order.
    QStringList deletedPaths() {
        QStringList paths;
        for (const kestrova::testing::RecordedRequest& request : m_service.requests()) {
            if (request.path == "/2/files/delete_v2")
                paths << QJsonDocument::fromJson(request.body).object().value("path"_L1).toString();
        }
        m_service.clearRequests();
        return paths;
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
    if (!kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    ASSERT_TRUE(kestrova::testing::makeSymbolicLink(at(u"index.inf"_s), at(u"Mvmtn/lien"_s)));
    openOnline(u"5"_s);
    backupOnline();

    const QString name = newOnlineName();
    EXPECT_EQ(lbl3(), u"Sauvegarde terminée : 1 fichier non sauvegardé"_s);
    EXPECT_EQ(status(), "1");
    // The list names the file as the system writes paths.
    EXPECT_EQ(QString::fromUtf8(readFile(at(u"backup/"_s + name + u".zip.log"_s))),
              QDir::toNativeSeparators(u"Mvmtn/lien"_s) + u" : lien symbolique, non suivi\r\n"_s);
    // Only the archive and its sidecar go up.
    EXPECT_EQ(QDir(online(name)).entryList(QDir::Files, QDir::Name),
              (QStringList{name + u".zip"_s, name + u".zip.ini"_s}));
}

// N counts Kestrova's backups only ("MvBcK ..." folders); N > L deletes the N - L + 1 oldest, by
// the time the service stored their archive, after both uploads. The listing comes shuffled,
// names sort otherwise than ages, and foreign folders and root files are neither counted nor
// deleted.
TEST_F(OnlineBackupTest, KeepsTheNumberOfOnlineBackupsNearTheLimitDeletingTheOldest) {
    // Oldest first; by name they would sort 1, 2, 3, ...
    const QStringList aged{u"MvBcK 3"_s, u"MvBcK 1"_s, u"MvBcK 5"_s,
                           u"MvBcK 2"_s, u"MvBcK 6"_s, u"MvBcK 4"_s};
    const QStringList foreign{u"Comptes"_s, u"Photos"_s, u"mvbck 0"_s};
    const QStringList files{u"MvBcK 9.zip"_s, u"notes.txt"_s};
    struct Case {
        const char* what;
        QString olimit;
        QStringList backups; // oldest first
        bool others;         // foreign folders and root files beside them
        QStringList left;    // besides the new backup
    };
    const Case cases[] = {
        {"five of five: nothing deleted", u"5"_s, aged.mid(0, 5), false, aged.mid(0, 5)},
        {"six of five: the two oldest deleted", u"5"_s, aged, false, aged.mid(2)},
        {"one of one: nothing deleted", u"1"_s, aged.mid(0, 1), false, aged.mid(0, 1)},
        {"two of one: both deleted", u"1"_s, aged.mid(0, 2), false, {}},
        {"others count for nothing", u"2"_s, aged.mid(0, 2), true, aged.mid(0, 2)},
        {"three of two among others: the two oldest", u"2"_s, aged.mid(0, 3), true, aged.mid(2, 1)},
        {"six of three among others", u"3"_s, aged, true, aged.mid(4)},
        {"limit zero", u"0"_s, aged.mid(0, 2), true, {}},
        {"limit below zero, only others online", u"-3"_s, {}, true, {}},
        {"fewer than the limit", u"+4"_s, aged.mid(0, 2), true, aged.mid(0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_service.storage()).removeRecursively();
        QDir().mkpath(m_service.storage());
        makeAgedBackups(c.backups);
        if (c.others) {
            makeOnlineFolders(foreign);
            for (const QString& file : files)
                writeFile(online(file), "a file in the root");
        }
        QFile::remove(at(u"transit"_s));
        openOnline(c.olimit);
        backupOnline();

        expectStored(newOnlineName(), "1");
        QStringList expected = c.left;
        if (c.others)
            expected += foreign + files;
        expected.append(newOnlineName());
        EXPECT_EQ(onlineRoot(), byName(expected));
        // The age of each backup is asked only when some must go; every deletion comes after
        // the uploads.
        const qsizetype deleted = c.backups.size() - c.left.size();
        QStringList routes{u"files/list_folder"_s};
        // The archive's age, then whether its sidecar is there.
        for (qsizetype i = 0; deleted > 0 && i < c.backups.size(); ++i)
            routes << u"files/get_metadata"_s << u"files/get_metadata"_s;
        routes << u"files/create_folder_v2"_s << u"files/upload"_s << u"files/upload"_s;
        for (qsizetype i = 0; i < deleted; ++i)
            routes << u"files/delete_v2"_s;
        EXPECT_EQ(takeRoutes(), routes);
        m_now += 1;
    }
}

// A folder without its archive (a backup that never finished) counts as the oldest.
TEST_F(OnlineBackupTest, ABackupFolderWithoutItsArchiveGoesFirst) {
    makeAgedBackups({u"MvBcK a"_s, u"MvBcK b"_s});
    makeOnlineFolders({u"MvBcK z demi"_s});
    writeFile(online(u"MvBcK z demi/MvBcK z demi.zip.ini"_s), "sidecar only");
    openOnline(u"2"_s);
    backupOnline();
    expectStored(newOnlineName(), "1");
    EXPECT_EQ(onlineRoot(), byName({u"MvBcK b"_s, newOnlineName()}));
}

// A backup cut between its two uploads holds the newest archive and no sidecar: it is no backup,
// never one of those kept, and goes first; so does one whose encrypted sidecar is missing. The
// whole ones are kept, the newest of them last to go.
TEST_F(OnlineBackupTest, AFolderLackingEitherFileGoesFirstHoweverNewItsArchive) {
    makeAgedBackups({u"MvBcK a"_s, u"MvBcK b"_s, u"MvBcK c"_s});
    const QDateTime later(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);
    makeOnlineFolders({u"MvBcK x demi"_s, u"MvBcK y demi"_s});
    writeFile(online(u"MvBcK x demi/MvBcK x demi.zip"_s), "archive only", later);
    writeFile(online(u"MvBcK y demi/MvBcK y demi.zip.age"_s), "encrypted archive only", later);
    writeFile(online(u"MvBcK y demi/MvBcK y demi.zip.ini"_s), "a sidecar of the other form");
    openOnline(u"3"_s);
    backupOnline();
    expectStored(newOnlineName(), "1");
    EXPECT_EQ(onlineRoot(), byName({u"MvBcK b"_s, u"MvBcK c"_s, newOnlineName()}));
}

// The age of a backup that cannot be read stops the backup before any change, as an unreadable
// listing does.
TEST_F(OnlineBackupTest, AnAgeThatCannotBeReadStopsTheBackupBeforeAnyChange) {
    makeAgedBackups({u"MvBcK a"_s, u"MvBcK b"_s});
    openOnline(u"1"_s);
    m_service.failNext(400, R"(Error in call to API function "files/get_metadata": bad)",
                       u"files/get_metadata"_s);
    backupOnline();
    EXPECT_EQ(lbl3(), u"Erreur, la liste des sauvegardes en ligne est illisible"_s);
    EXPECT_EQ(takeRoutes(), (QStringList{u"files/list_folder"_s, u"files/get_metadata"_s}));
    EXPECT_EQ(onlineRoot(), (QStringList{u"MvBcK a"_s, u"MvBcK b"_s}));
    EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
    EXPECT_FALSE(statusExists());
}

TEST_F(OnlineBackupTest, RepeatedBackupsAlternateBetweenTheLimitAndOneMore) {
    const QStringList aged{u"MvBcK 5"_s, u"MvBcK 4"_s, u"MvBcK 3"_s, u"MvBcK 2"_s, u"MvBcK 1"_s};
    makeAgedBackups(aged);
    openOnline(u"5"_s);
    const QString first = newOnlineName();
    backupOnline();
    EXPECT_EQ(onlineRoot(), byName(aged + QStringList{first}));

    m_now += 1;
    const QString second = newOnlineName();
    backupOnline();
    EXPECT_EQ(onlineRoot(), byName(aged.mid(2) + QStringList{first, second}));
    expectStored(second, "11");
}

TEST_F(OnlineBackupTest, AnExistingFolderRefusedWithAConflictPassesSilently) {
    openOnline(u"5"_s);
    makeOnlineFolders({newOnlineName()});
    backupOnline();
    expectStored(newOnlineName(), "1");
}

TEST_F(OnlineBackupTest, AListingThatRaisesEndsTheBackupBeforeAnyChange) {
    makeAgedBackups({u"MvBcK 1"_s, u"MvBcK 2"_s, u"MvBcK 3"_s});
    openOnline(u"1"_s);
    // Busy at every try: the service is asked four times.
    m_service.failNext(503, "service en panne", u"files/list_folder"_s, {}, "text/plain", 4);
    backupOnline();

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);
    EXPECT_EQ(boxes[0].text, u"HTTP/1.1 503 Service Unavailable."_s);
    EXPECT_EQ(takeRoutes(), QStringList(4, u"files/list_folder"_s));
    EXPECT_EQ(onlineRoot(), (QStringList{u"MvBcK 1"_s, u"MvBcK 2"_s, u"MvBcK 3"_s}));
    EXPECT_EQ(lbl3(), Waiting);
    EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
    EXPECT_FALSE(statusExists());
    EXPECT_TRUE(QFileInfo(at(u"backup/"_s + newOnlineName() + u".zip"_s)).isFile());
}

TEST_F(OnlineBackupTest, AnUnreadableListingStopsTheBackupBeforeAnyChange) {
    makeAgedBackups({u"MvBcK 1"_s, u"MvBcK 2"_s, u"MvBcK 3"_s});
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
    EXPECT_EQ(onlineRoot(), (QStringList{u"MvBcK 1"_s, u"MvBcK 2"_s, u"MvBcK 3"_s}));
    EXPECT_FALSE(statusExists());
}

TEST_F(OnlineBackupTest, ALimitThatIsNoWholeNumberEndsTheBackupAfterTheListing) {
    makeOnlineFolders({u"A1"_s, u"A2"_s, u"A3"_s});
    for (const QString& olimit : {u""_s, u"cinq"_s, u" 5"_s, u"5 "_s, u"99999999999"_s}) {
        SCOPED_TRACE(olimit.toStdString());
        openOnline(olimit);
        backupOnline();
        const auto boxes = takeBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        for (const MessageDialog::Shown& box : boxes) {
            EXPECT_EQ(box.icon, MessageDialog::Icon::Error);
            EXPECT_EQ(box.text, u"'%1' n'est pas une valeur entière correcte."_s.arg(olimit));
        }
        EXPECT_EQ(takeRoutes(), QStringList{u"files/list_folder"_s});
        QStringList items = lst1Items(); // in the listing's own order
        items.sort();
        EXPECT_EQ(items, (QStringList{u"\"A1\""_s, u"\"A2\""_s, u"\"A3\""_s}));
        EXPECT_EQ(lbl3(), Waiting);
    }
    EXPECT_EQ(onlineRoot(), (QStringList{u"A1"_s, u"A2"_s, u"A3"_s}));
    EXPECT_FALSE(statusExists());
}

// A failed upload is no success: the failure is told, no older backup is deleted, no code is
// written and Connect stays enabled, so a second try can store the backup. The folder made for the
// failed backup goes before the failure is shown: half a backup online would count as one and
// could never be restored.
TEST_F(OnlineBackupTest, AFailedUploadLeavesNothingHalfDoneAndCanBeTriedAgain) {
    const QByteArray conflict = R"({"error_summary": "path/conflict/file/."})";
    struct Case {
        const char* what;
        std::function<void(kestrova::testing::ServiceEmulator&)> fault;
        QStringList boxes;
    };
    const Case cases[] = {
        {"the archive answered 503 at every try",
         [](auto& service) {
             service.failNext(503, "en panne", u"files/upload"_s, {}, "text/plain", 4);
         },
         {u"erreur HTTP/1.1 503 Service Unavailable"_s}},
        {"the archive refused with 409",
         [&](auto& service) {
             service.failNext(409, conflict, u"files/upload"_s, {}, "application/json");
         },
         {}},
        {"the sidecar refused with 409",
         [&](auto& service) {
             service.stallNext(0, u"files/upload"_s); // the archive goes up as usual
             service.failNext(409, conflict, u"files/upload"_s, {}, "application/json");
         },
         {}},
        {"the sidecar answered 429 at every try",
         [](auto& service) {
             service.stallNext(0, u"files/upload"_s);
             service.busyNext(0, u"files/upload"_s, 4);
         },
         {}},
        {"no answer to the archive at any try",
         [](auto& service) { service.dropNext(u"files/upload"_s, 4); },
         {u"erreur La requête REST a échoué : La connexion avec le serveur a été interrompue "
          u"anormalement"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_service.storage()).removeRecursively();
        makeAgedBackups({u"MvBcK 1"_s, u"MvBcK 2"_s});
        QFile::remove(at(u"transit"_s));
        openOnline(u"1"_s);
        c.fault(m_service);
        backupOnline();

        QStringList shown;
        for (const MessageDialog::Shown& box : takeBoxes()) {
            EXPECT_EQ(box.icon, MessageDialog::Icon::None);
            shown << box.text;
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(lbl3(), Failed);
        EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
        EXPECT_FALSE(statusExists());
        EXPECT_EQ(onlineRoot(), (QStringList{u"MvBcK 1"_s, u"MvBcK 2"_s}));
        EXPECT_EQ(deletedPaths(), QStringList{u'/' + newOnlineName()});

        m_now += 1;
        click(u"Connect"_s);
        EXPECT_TRUE(takeBoxes().empty());
        expectStored(newOnlineName(), "1");
        EXPECT_EQ(onlineRoot(), QStringList{newOnlineName()});
        m_now += 1;
    }
}

// The deletion of the half backup may fail as well; that is passed over, and the next retention
// takes the folder as the oldest backup, for it holds no archive.
TEST_F(OnlineBackupTest, AHalfBackupThatCannotBeDeletedGoesAtTheNextBackup) {
    makeAgedBackups({u"MvBcK 1"_s});
    openOnline(u"1"_s);
    m_service.failNext(409, R"({"error_summary": "path/conflict/file/."})", u"files/upload"_s, {},
                       "application/json");
    m_service.failNext(503, "en panne", u"files/delete_v2"_s, {}, "text/plain", 4);
    backupOnline();
    const QString half = newOnlineName();
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(lbl3(), Failed);
    EXPECT_EQ(onlineRoot(), byName({u"MvBcK 1"_s, half}));
    EXPECT_EQ(deletedPaths(), QStringList(4, u'/' + half));

    m_now += 1;
    click(u"Connect"_s);
    expectStored(newOnlineName(), "1");
    EXPECT_EQ(deletedPaths(), (QStringList{u'/' + half, u"/MvBcK 1"_s}));
    EXPECT_EQ(onlineRoot(), QStringList{newOnlineName()});
}

// The deletions come after the report: the new backup is stored whatever they meet.
TEST_F(OnlineBackupTest, ADeletionThatFailsLeavesTheStoredBackupReported) {
    makeAgedBackups({u"MvBcK 1"_s, u"MvBcK 2"_s, u"MvBcK 3"_s});
    openOnline(u"1"_s);
    // The first deletion is refused, which passes silently; the second raises at every try, which
    // ends the backup there.
    m_service.failNext(409, R"({"error_summary": "path_lookup/not_found/."})", u"files/delete_v2"_s,
                       {}, "application/json");
    m_service.failNext(503, "en panne", u"files/delete_v2"_s, {}, "text/plain", 4);
    backupOnline();

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);
    EXPECT_EQ(boxes[0].text, u"HTTP/1.1 503 Service Unavailable."_s);
    expectStored(newOnlineName(), "1");
    EXPECT_EQ(onlineRoot(), byName({u"MvBcK 1"_s, u"MvBcK 2"_s, u"MvBcK 3"_s, newOnlineName()}));
    EXPECT_EQ(deletedPaths(), (QStringList{u"/MvBcK 1"_s, u"/MvBcK 2"_s, u"/MvBcK 2"_s,
                                           u"/MvBcK 2"_s, u"/MvBcK 2"_s}));
}

TEST_F(OnlineBackupTest, ABuildThatFailsEndsTheBackupBeforeAnyRequest) {
    openOnline(u"5"_s);
    // A folder stands where the sidecar is to be written.
    const QString sidecar = at(u"backup/"_s + newOnlineName() + u".zip.ini"_s);
    QDir().mkpath(sidecar);
    backupOnline();
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::Error);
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
        EXPECT_GT(QFileInfo(local).size(), SmallLimit);
        EXPECT_LE(QFileInfo(local + u".ini"_s).size(), SmallLimit);
        EXPECT_EQ(readFile(online(name + u'/' + name + u".zip"_s)), readFile(local));
        EXPECT_EQ(readFile(online(name + u'/' + name + u".zip.ini"_s)),
                  readFile(local + u".ini"_s));
        const QStringList routes = takeRoutes();
        EXPECT_EQ(routes.contains(u"files/upload_session/finish"_s), session);
        EXPECT_EQ(routes.last(), u"files/upload"_s); // the sidecar
        m_now += 1;
    }
}

// An upload cut part-way goes again: a single request whole, a session's chunk at its offset. The
// backup ends stored byte for byte and proven, as if nothing had happened.
TEST_F(OnlineBackupTest, AnUploadCutPartWayIsSentAgainAndTheArchiveStoredByteForByte) {
    using Part = kestrova::testing::ServiceEmulator::Part;
    const struct {
        const char* what;
        bool session;
        QString route;
    } cases[] = {
        {"the archive in one request", false, u"files/upload"_s},
        {"a chunk of the archive's session", true, u"files/upload_session/append_v2"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openAgain(u"5"_s, c.session);
        m_service.cutNext(c.route, Part::Body, SmallLimit / 4);
        backupOnline();

        const QString name = newOnlineName();
        expectStored(name, "1");
        const QString local = at(u"backup/"_s + name + u".zip"_s);
        EXPECT_EQ(readFile(online(name + u'/' + name + u".zip"_s)), readFile(local));
        const QStringList routes = takeRoutes();
        // The archive's request that was cut and the one sent again (a single upload's sidecar
        // comes after them).
        EXPECT_EQ(routes.count(c.route),
                  c.session ? (QFileInfo(local).size() - 1) / (SmallLimit / 2) + 1 : 3);
        m_now += 1;
    }
}

// Nothing of ours bounds the size of an online backup; only the service's largest file does,
// and it is told before any request.
TEST_F(OnlineBackupTest, AnArchivePastTheServicesLargestFileIsRefusedBeforeAnyRequest) {
    kestrova::cloud::ServiceSettings settings = m_service.settings();
    settings.largestUpload = 1000;
    openOnline(u"5"_s, settings);
    backupOnline();

    EXPECT_GT(QFileInfo(at(u"backup/"_s + newOnlineName() + u".zip"_s)).size(), 1000);
    EXPECT_EQ(lbl3(), u"Erreur, la sauvegarde dépasse 350 Go, la limite du service de stockage : "
                      u"elle ne peut pas être envoyée en ligne"_s);
    EXPECT_TRUE(takeRoutes().isEmpty());
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_FALSE(statusExists());
}

// A service that keeps a file with one byte changed, and answers with the hash of what it kept,
// is caught: the backup fails as a failed upload does, deletes no older backup and writes no code.
// (The deletion of the spoilt folder is refused here, so that the spoilt copy can be seen.)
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
        makeAgedBackups({u"MvBcK 1"_s, u"MvBcK 2"_s});
        m_service.corruptNextUpload(c.corrupted);
        m_service.failNext(409, R"({"error_summary": "path_lookup/not_found/."})",
                           u"files/delete_v2"_s, {}, "application/json");
        backupOnline();

        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(lbl3(), Failed);
        EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
        EXPECT_FALSE(statusExists());
        const QString name = newOnlineName();
        EXPECT_EQ(onlineRoot(), byName({u"MvBcK 1"_s, u"MvBcK 2"_s, name}));
        EXPECT_EQ(deletedPaths(), QStringList{u'/' + name});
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
