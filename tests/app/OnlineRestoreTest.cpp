#include "OnlineFixture.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/cloud/OnlineName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::app::MessageDialog;
namespace archive = kestrova::archive;
using kestrova::testing::OnlineTest;
using kestrova::testing::readFile;
using kestrova::testing::RecordedRequest;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::writeFile;

namespace {

const QString Guidance =
    u"Veuillez choisir une de vos sauvegardes dans la liste de gauche pour la restaurer"_s;

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{7};
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

class OnlineRestoreTest : public OnlineTest {
protected:
    void expectTheChangedDataTree() {
        EXPECT_EQ(readFile(at(u"Logs/journal.log"_s)), "changed since the backup");
        EXPECT_FALSE(QFileInfo::exists(at(u"index.inf"_s)));
    }

    QString inBackup(const QString& file) const { return at(u"backup/"_s + file); }

    // The "Dropbox-API-Arg" and "Range" of each download asked for, in order.
    QList<QPair<QByteArray, QByteArray>> downloads() {
        QList<QPair<QByteArray, QByteArray>> found;
        for (const RecordedRequest& request : m_service.requests()) {
            if (request.path == "/2/files/download")
                found.append({request.header("Dropbox-API-Arg"), request.header("Range")});
        }
        return found;
    }

    // The local pair as it was before a restore that must change nothing.
    void keepLocalPair(const QString& name) {
        writeFile(inBackup(name + u".zip"_s), "local archive");
        writeFile(inBackup(name + u".zip.ini"_s), "local sidecar");
    }
    void expectNothingLocalChanged(const QString& name) {
        EXPECT_EQ(readFile(inBackup(name + u".zip"_s)), "local archive");
        EXPECT_EQ(readFile(inBackup(name + u".zip.ini"_s)), "local sidecar");
        EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
        EXPECT_FALSE(statusExists());
        expectTheChangedDataTree();
    }

    qint64 onlineArchiveSize(const QString& name) const {
        return QFileInfo(online(name + u'/' + name + u".zip"_s)).size();
    }
};

TEST_F(OnlineRestoreTest, ListsTheFoldersOfEveryPageBetweenQuotes) {
    makeOnlineFolders({u"Une"_s, u"dit \"oui\""_s, u"Été"_s});
    writeFile(online(u"fichier.txt"_s), "a file is not listed");
    m_service.setListPageSize(2);
    m_service.setListOrder(u"reverse"_s);
    openOnline(u"5"_s);

    click(u"btn7"_s);
    click(u"Connect"_s);
    EXPECT_EQ(control<QPushButton>(u"Connect"_s)->text(), u"Actualiser"_s);
    // In the listing's own order, whatever it is; here by name backwards, which no sorting gives.
    EXPECT_EQ(lst1Items(), (QStringList{u"\"Été\""_s, u"\"Une\""_s, u"\"dit \\\"oui\\\"\""_s}));
    EXPECT_EQ(lbl3(), Guidance);
    EXPECT_EQ(takeRoutes(), (QStringList{u"files/list_folder"_s, u"files/list_folder/continue"_s}));
    EXPECT_FALSE(control(u"btn11"_s)->isEnabled());

    clickListItem(1);
    EXPECT_TRUE(control(u"btn11"_s)->isEnabled());

    click(u"Connect"_s); // "Actualiser" lists again and waits for a new choice
    EXPECT_EQ(lst1Items().size(), 3);
    EXPECT_FALSE(control(u"btn11"_s)->isEnabled());
}

// A folder online named "..\x", holding a whole backup of that name, once came down beside tempbck
// and replaced "x.zip" and "x.zip.ini" of the base folder. A name that is no plain local name is
// not offered at all.
TEST_F(OnlineRestoreTest, AFolderWhoseNameIsAPathIsNotOffered) {
    const QString climbing = u"..\\x"_s;
    QDir().mkpath(online(climbing));
    archive::buildBackup(base(), online(climbing + u'/' + climbing + u".zip"_s),
                         [](archive::BackupMilestone) {});
    makeOnlineFolders({u"MvBcK 1"_s, u"a:b"_s, u".."_s, u"COM1"_s});
    writeFile(at(u"x.zip"_s), "a file of the base folder");
    writeFile(at(u"x.zip.ini"_s), "another");
    openOnline(u"5"_s);

    click(u"btn7"_s);
    click(u"Connect"_s);
    EXPECT_EQ(lst1Items(), QStringList{u"\"MvBcK 1\""_s});
    EXPECT_EQ(readFile(at(u"x.zip"_s)), "a file of the base folder");
    EXPECT_EQ(readFile(at(u"x.zip.ini"_s)), "another");
    EXPECT_FALSE(QFileInfo::exists(at(u"x"_s)));
}

TEST_F(OnlineRestoreTest, RestoresTheChosenBackupIntoTheBaseFolder) {
    const QString name = u"MvBcK 10-11-2018 08-00-00"_s;
    makeOnlineBackup(name);
    changeTheDataTree();
    // Older copies in the backup folder give way to the downloaded ones.
    writeFile(inBackup(name + u".zip"_s), "older archive");
    writeFile(inBackup(name + u".zip.ini"_s), "older sidecar");
    openOnline(u"5"_s);
    // The process works elsewhere: nothing of the restore may land there.
    QTemporaryDir elsewhere;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    restoreOnline(name);
    QDir::setCurrent(previous);

    expectTheDataTreeBack();
    EXPECT_EQ(lbl3(),
              u"Restauration terminée (copie de sécurité : MvSecu 12-11-2018 20-59-00.zip)"_s);
    EXPECT_EQ(status(), "2");
    EXPECT_FALSE(control(u"btn11"_s)->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
    EXPECT_EQ(readFile(inBackup(name + u".zip"_s)),
              readFile(online(name + u'/' + name + u".zip"_s)));
    EXPECT_EQ(readFile(inBackup(name + u".zip.ini"_s)),
              readFile(online(name + u'/' + name + u".zip.ini"_s)));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    // The two files one by one through the single-file download, the sidecar first.
    const QList<QPair<QByteArray, QByteArray>> asked = downloads();
    EXPECT_EQ(
        asked,
        (QList<QPair<QByteArray, QByteArray>>{
            {R"({"path":"/MvBcK 10-11-2018 08-00-00/MvBcK 10-11-2018 08-00-00.zip.ini"})", ""},
            {R"({"path":"/MvBcK 10-11-2018 08-00-00/MvBcK 10-11-2018 08-00-00.zip"})", ""}}));
    for (const RecordedRequest& request : m_service.requests()) {
        if (request.path == "/2/files/download") {
            EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
            EXPECT_EQ(request.bodySize, 0);
        }
    }

    // "Restaurer" waits for the item to be clicked again.
    clickListItem(0);
    EXPECT_TRUE(control(u"btn11"_s)->isEnabled());
}

TEST_F(OnlineRestoreTest, RestoresABackupByItsExactNameAndMakesAMissingBackupFolder) {
#ifdef _WIN32
    // No Windows file name holds a '"': the backup comes down into the backup folder by its name.
    const QString name = u"Lundi 'été'"_s;
    const QByteArray path = R"({"path":"/Lundi '\u00e9t\u00e9'/Lundi '\u00e9t\u00e9'.zip"})";
#else
    const QString name = u"Lundi \"été\""_s;
    const QByteArray path = R"({"path":"/Lundi \"\u00e9t\u00e9\"/Lundi \"\u00e9t\u00e9\".zip"})";
#endif
    makeOnlineBackup(name);
    changeTheDataTree();
    openOnline(u"5"_s);
    ASSERT_TRUE(QDir(at(u"backup"_s)).removeRecursively());
    restoreOnline(name);

    expectTheDataTreeBack();
    EXPECT_EQ(status(), "2");
    EXPECT_TRUE(QFileInfo(inBackup(name + u".zip"_s)).isFile());
    EXPECT_TRUE(QFileInfo(inBackup(name + u".zip.ini"_s)).isFile());
    EXPECT_EQ(downloads().last().first, path);
}

TEST_F(OnlineRestoreTest, ATamperedSidecarIsRefused) {
    const QString name = u"Falsifiee"_s;
    makeOnlineBackup(name);
    writeFile(online(name + u'/' + name + u".zip.ini"_s),
              kestrova::archive::maskchars(kestrova::archive::md5Hex(at(u"index.inf"_s))).toUtf8());
    changeTheDataTree();
    openOnline(u"5"_s);
    restoreOnline(name);

    EXPECT_EQ(lbl3(), u"Erreur, Fichier de sauvegarde invalide"_s);
    EXPECT_FALSE(statusExists());
    expectTheChangedDataTree();
    EXPECT_TRUE(QFileInfo(inBackup(name + u".zip"_s)).isFile());
    EXPECT_TRUE(QFileInfo(inBackup(name + u".zip.ini"_s)).isFile());
    EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
    EXPECT_TRUE(control(u"btn11"_s)->isEnabled());
}

TEST_F(OnlineRestoreTest, AFailedDownloadIsShownAndChangesNothing) {
    const QString name = u"Panne"_s;
    makeOnlineBackup(name);
    keepLocalPair(name);
    changeTheDataTree();
    openOnline(u"5"_s);
    // Busy at every try: the service is asked four times, then the error stands.
    m_service.failNext(503, "en panne", u"files/download"_s, {}, "text/plain", 4);
    restoreOnline(name);

    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MessageDialog::Icon::None);
    EXPECT_EQ(boxes[0].text, u"error: HTTP/1.1 503 Service Unavailable"_s);
    EXPECT_EQ(lbl3(), u"Erreur, Fichier de sauvegarde invalide"_s);
    EXPECT_EQ(downloads().size(), 4); // the sidecar's tries; the archive is not asked for
    expectNothingLocalChanged(name);
}

// A file the service will not give back for another reason than its absence is said so; its
// error document is never taken for the file, and nothing local changes.
TEST_F(OnlineRestoreTest, AFileTheServiceWillNotGiveBackIsSaidSoAndChangesNothing) {
    const QString name = u"MvBcK Refus"_s;
    const QByteArray restricted =
        R"({"error_summary": "path/restricted_content/.", "error": {".tag": "path", "path": )"
        R"({".tag": "restricted_content"}}})";
    const struct {
        const char* what;
        std::function<void()> arrange; // after the listing
    } cases[] = {
        {"the sidecar refused",
         [&] {
             m_service.failNext(409, restricted, u"files/download"_s, {}, "application/json");
         }},
        {"the archive refused",
         [&] {
             m_service.stallNext(0, u"files/download"_s); // the sidecar comes down as usual
             m_service.failNext(409, restricted, u"files/download"_s, {}, "application/json");
         }},
        {"the sidecar a folder",
         [&] {
             QFile::remove(online(name + u'/' + name + u".zip.ini"_s));
             QDir().mkpath(online(name + u'/' + name + u".zip.ini"_s));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_service.storage()).removeRecursively();
        makeOnlineBackup(name);
        keepLocalPair(name);
        changeTheDataTree();
        openOnline(u"5"_s);
        chooseOnline(name);
        c.arrange();
        click(u"btn11"_s);

        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(lbl3(), u"Erreur, la sauvegarde en ligne ne peut pas être téléchargée"_s);
        expectNothingLocalChanged(name);
    }
}

// The local pair gives way only to a whole one: a backup without its sidecar or its archive (or
// gone since the listing), or one whose bytes are not the file the service describes, is refused
// before any local file changes. A sidecar missing in clear is looked for in its encrypted form.
TEST_F(OnlineRestoreTest, ABackupThatDoesNotComeDownWholeLeavesTheLocalPairWhole) {
    const QString name = u"Incomplete"_s;
    const struct {
        const char* what;
        std::function<void()> arrange; // after the listing
        int downloads;
    } cases[] = {
        {"no sidecar online", [&] { QFile::remove(online(name + u'/' + name + u".zip.ini"_s)); },
         2},
        {"no archive online", [&] { QFile::remove(online(name + u'/' + name + u".zip"_s)); }, 2},
        {"gone since the listing", [&] { QDir(online(name)).removeRecursively(); }, 2},
        {"the archive's bytes changed on the way",
         [&] {
             m_service.stallNext(0, u"files/download"_s);
             m_service.garbleNextDownload();
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_service.storage()).removeRecursively();
        makeOnlineBackup(name);
        keepLocalPair(name);
        changeTheDataTree();
        openOnline(u"5"_s);
        chooseOnline(name);
        c.arrange();
        m_service.clearRequests();
        click(u"btn11"_s);

        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(lbl3(), u"Erreur, Fichier de sauvegarde invalide"_s);
        EXPECT_EQ(downloads().size(), c.downloads);
        expectNothingLocalChanged(name);
    }
}

// A transfer cut part-way goes on with one request for the rest; an answer that is the whole file
// again starts it from its first byte. Either way the backup restores as if nothing had happened.
TEST_F(OnlineRestoreTest, ADownloadCutHalfWayGoesOnAndRestoresIdentically) {
    const QString name = u"MvBcK Coupure"_s;
    for (const bool wholeAgain : {false, true}) {
        SCOPED_TRACE(wholeAgain ? "the range answered 200" : "the range answered 206");
        QDir(m_service.storage()).removeRecursively();
        makeOnlineBackup(name);
        const qint64 half = onlineArchiveSize(name) / 2;
        ASSERT_GT(half, 0);
        changeTheDataTree();
        openOnline(u"5"_s);
        chooseOnline(name);
        m_service.clearRequests();
        m_service.stallNext(0, u"files/download"_s); // the sidecar comes down as usual
        m_service.cutNext(u"files/download"_s, ServiceEmulator::Part::Answer, half);
        if (wholeAgain)
            m_service.answerWholeNext();
        click(u"btn11"_s);

        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(status(), "2");
        expectTheDataTreeBack();
        EXPECT_EQ(readFile(inBackup(name + u".zip"_s)),
                  readFile(online(name + u'/' + name + u".zip"_s)));
        const QList<QPair<QByteArray, QByteArray>> asked = downloads();
        ASSERT_EQ(asked.size(), 3);
        EXPECT_EQ(asked[1].first, asked[2].first);
        EXPECT_EQ(asked[1].second, "");
        EXPECT_EQ(asked[2].second, "bytes=" + QByteArray::number(half) + '-');
    }
}

// While the backup is downloaded and restored, the window answers input; nothing clicked then may
// start a second operation or change the mode under it.
TEST_F(OnlineRestoreTest, ClicksDuringTheExtractionStartNothing) {
    const QString name = u"Occupee"_s;
    makeOnlineBackup(name);
    QDir().mkpath(online(u"Autre"_s));
    changeTheDataTree();
    openOnline(u"5"_s);

    QStringList itemsDuring;
    bool ran = false;
    chooseOnline(name);
    m_service.clearRequests();
    // Runs when the window first processes its events after the click on "Restaurer", while the
    // download runs on.
    QTimer::singleShot(0, &window(), [&] {
        ran = true;
        for (const QString& button : {u"Connect"_s, u"btn11"_s, u"btn6"_s, u"btn7"_s})
            click(button);
        itemsDuring = lst1Items();
    });
    click(u"btn11"_s);

    ASSERT_TRUE(ran);
    // The restore's own download and nothing else: no listing, no second download.
    EXPECT_EQ(takeRoutes(), (QStringList{u"files/download"_s, u"files/download"_s}));
    EXPECT_EQ(itemsDuring, (QStringList{u"\"Autre\""_s, u"\"Occupee\""_s}));
    EXPECT_EQ(control<QPushButton>(u"Connect"_s)->text(), u"Actualiser"_s);
    EXPECT_TRUE(control(u"lst1"_s)->isVisible());
    EXPECT_FALSE(control(u"btn7"_s)->isEnabled());
    EXPECT_EQ(lbl3(),
              u"Restauration terminée (copie de sécurité : MvSecu 12-11-2018 20-59-00.zip)"_s);
    EXPECT_EQ(status(), "2");
    expectTheDataTreeBack();
}

TEST_F(OnlineRestoreTest, ClosingDuringTheExtractionClosesWhenTheRestoreHasEnded) {
    const QString name = u"Fermeture"_s;
    makeOnlineBackup(name);
    changeTheDataTree();
    openOnline(u"5"_s);
    chooseOnline(name);
    // Once the pair is down and taken into the backup folder, all that is left is local work.
    const CloseDuringWork seen = closeDuringWorkWhen(
        u"lbl3"_s, [&] { click(u"btn11"_s); },
        [&] { return QFileInfo::exists(inBackup(name + u".zip.ini"_s)); });

    ASSERT_TRUE(seen.asked);
    EXPECT_FALSE(seen.closedAtOnce);
    EXPECT_EQ(seen.statusAfterClose, "0");
    EXPECT_EQ(seen.statusTexts, QStringList{closingNotice()});
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status(), "02");
    expectTheDataTreeBack();
}

// A close while the sidecar comes down a byte at a time ends the download within seconds: nothing
// local changes, tempbck goes, code 0 is appended and the window closes.
TEST_F(OnlineRestoreTest, ClosingDuringADownloadStopsItWithinSecondsAndChangesNothing) {
    const QString name = u"MvBcK 10-11-2018 08-00-00"_s;
    makeOnlineBackup(name);
    changeTheDataTree();
    keepLocalPair(name);
    openOnline(u"5"_s);
    chooseOnline(name);
    m_service.dripNext(1, 0.5, u"files/download"_s);
    const CloseDuringWork seen = closeDuringWorkWhen(
        u"lbl3"_s, [&] { click(u"btn11"_s); },
        [&] { return lbl3().startsWith(u"Téléchargement de la sauvegarde ..."_s); });

    ASSERT_TRUE(seen.asked);
    EXPECT_LT(seen.closeToEnd, std::chrono::seconds(5));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status(), "0");
    EXPECT_EQ(readFile(inBackup(name + u".zip"_s)), "local archive");
    EXPECT_EQ(readFile(inBackup(name + u".zip.ini"_s)), "local sidecar");
    EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
    expectTheChangedDataTree();
    EXPECT_TRUE(takeBoxes().empty());
}

// A sidecar is a few hundred bytes: one of more than 64 KiB online, in clear or encrypted, is
// not a sidecar. Its download stops there, the archive is never asked for, nothing local changes.
TEST_F(OnlineRestoreTest, ASidecarLargerThan64KiBIsRefusedWithoutTheArchive) {
    const QString name = u"MvBcK 10-11-2018 08-00-00"_s;
    for (const QString& sidecar : QStringList{name + u".zip.ini"_s, name + u".zip.ini.age"_s}) {
        SCOPED_TRACE(sidecar.toStdString());
        QDir(m_service.storage()).removeRecursively();
        writeFile(online(name + u'/' + name + u".zip"_s), "an archive");
        writeFile(online(name + u'/' + name + u".zip.age"_s), "an archive");
        writeFile(online(name + u'/' + sidecar), randomBytes(64 * 1024 + 1));
        changeTheDataTree();
        keepLocalPair(name);
        openOnline(u"5"_s);
        restoreOnline(name);

        EXPECT_EQ(lbl3(), u"Erreur, Fichier de sauvegarde invalide"_s);
        for (const auto& [argument, range] : downloads())
            EXPECT_TRUE(argument.endsWith(".ini\"}") || argument.endsWith(".ini.age\"}"))
                << argument.data();
        expectNothingLocalChanged(name);
    }
}

TEST_F(OnlineRestoreTest, AnArchiveAboveTheSingleUploadLimitGoesUpInChunksAndComesBackIdentical) {
    constexpr qint64 Limit = 256 * 1024;
    writeFile(at(u"Transfert/gros.bin"_s), randomBytes(3 * Limit));
    kestrova::cloud::ServiceSettings settings = m_service.settings();
    settings.singleUploadLimit = Limit;
    settings.uploadChunkSize = Limit / 2;
    m_service.setSingleUploadLimit(Limit); // a single request above it would be refused
    openOnline(u"5"_s, settings);
    const QString name = newOnlineName();
    backupOnline();

    EXPECT_EQ(lbl3(), u"Sauvegarde terminée"_s);
    const QString local = inBackup(name + u".zip"_s);
    const QByteArray sent = readFile(local);
    ASSERT_GT(sent.size(), Limit);
    EXPECT_EQ(readFile(online(name + u'/' + name + u".zip"_s)), sent);
    const QStringList routes = takeRoutes();
    EXPECT_EQ(routes.count(u"files/upload_session/start"_s), 1);
    EXPECT_EQ(routes.count(u"files/upload_session/append_v2"_s), (sent.size() - 1) / (Limit / 2));
    EXPECT_EQ(routes.count(u"files/upload_session/finish"_s), 1);
    EXPECT_EQ(routes.count(u"files/upload"_s), 1); // the sidecar

    // What comes back is the download, not the local copy.
    QFile::remove(local);
    QFile::remove(local + u".ini"_s);
    changeTheDataTree();
    restoreOnline(name);
    EXPECT_EQ(readFile(local), sent);
    expectTheDataTreeBack();
    EXPECT_EQ(status(), "12");
}

} // namespace
