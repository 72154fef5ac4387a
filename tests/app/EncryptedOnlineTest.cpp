/*
 * Runs online backups and restores through the window while the fifth line of mvcloud.lic holds a
 * key, is absent or cannot be read. openWithKey writes the account file, opens the window and
 * forgets earlier requests; a test then starts a backup or restore and reads the outcome from the
 * labels, the status file and the files on both sides. What the program encrypts is decrypted by
 * the separate age tool, so the program does not merely check itself. In the other direction,
 * makeEncryptedBackup supplies sealed files, which one test damages at offsets worked out from the
 * age layout.
 */
#include "OnlineFixture.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/cloud/AccountKey.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/crypto/AgeEncryptingReader.h"
#include "kestrova/crypto/AgeKeys.h"
#include "kestrova/crypto/Secret.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using kestrova::crypto::AgeIdentity;
using kestrova::testing::OnlineTest;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

// These texts are compared whole with lbl3, so a restore that stops for the wrong reason fails its
// case too. The first three belong to a restore that cannot decrypt; Unreadable must show in both
// modes.
const QString NoKey =
    u"Erreur, cette sauvegarde en ligne est chiffrée et aucune clé n'est installée"_s;
const QString WrongKey =
    u"Cette sauvegarde a été chiffrée avec une autre clé : utilisez sa fiche de secours"_s;
const QString Altered = u"Erreur, la sauvegarde en ligne est altérée"_s;
const QString Unreadable = u"Erreur, la clé de chiffrement du fichier mvcloud.lic est illisible"_s;

// An age file's header (168 bytes) and payload nonce (16), then chunks of 64 KiB and a tag.
constexpr qsizetype PayloadStart = 168 + 16;
// Chunk n, counted from 0, begins at PayloadStart + n * SealedChunk: 184, then 65,736, then
// 131,288. The last chunk may be shorter.
constexpr qsizetype SealedChunk = 65536 + 16;

// Adds a large scan, a key and age helpers to the online fixture. GoogleTest builds a new fixture
// for each test, so m_key differs from test to test and nothing may rely on its value.
class EncryptedOnlineTest : public OnlineTest {
protected:
    // The base class is complete before this body runs, so at() can be used, and the scan is in
    // the data tree before a test makes its backup. Its 300,000 bytes alone need five chunks,
    // since four hold only 262,144.
    EncryptedOnlineTest() {
        // An incompressible scan makes the archive several chunks long.
        QByteArray scan(300'000, Qt::Uninitialized);
        // The fixed seed gives the same bytes on each run, and bounded(256) covers 0 to 255, which
        // leaves compression nothing to gain.
        QRandomGenerator generator{11};
        for (char& byte : scan)
            byte = char(generator.bounded(256));
        writeFile(at(u"Patients/scan.jpg"_s), scan);
    }

    // The account file with the key on its fifth line, or without one; then the window.
    void openWithKey(const QString& olimit, const std::optional<AgeIdentity>& key) {
        kestrova::cloud::CloudAccount account{m_service.token(), olimit};
        if (key)
            account.key = kestrova::cloud::AccountKey(*key);
        writeFile(at(u"mvcloud.lic"_s), kestrova::cloud::formatCloudAccount(account));
        openWindow(m_service.settings());
        // Drops what was recorded up to here, so that later checks of the requests see only what
        // the test itself causes.
        m_service.clearRequests();
    }

    // An online backup of the data tree as it stands, both files encrypted as the program sends
    // them and nothing left in clear.
    void makeEncryptedBackup(const QString& name, const AgeIdentity& key) {
        makeOnlineBackup(name);
        for (const QString& file : {QString(name + u".zip"_s), QString(name + u".zip.ini"_s)}) {
            const QString path = online(name + u'/' + file);
            // The sealed copy is written beside the plain file, which is then removed; left there,
            // it would offer the restore a copy in clear.
            kestrova::crypto::encryptAgeFile(path, path + u".age"_s, key.recipient());
            QFile::remove(path);
        }
    }

    // What the independent age tool makes of a file with the key; empty when it refuses it.
    QByteArray ageDecrypt(const QString& path, const AgeIdentity& key) {
        // Holds the secret key and the decrypted file, and is deleted on return, after a refusal
        // too. The result is therefore read into memory before the function ends.
        QTemporaryDir folder;
        kestrova::crypto::SecretText text;
        key.writeText(text);
        writeFile(folder.filePath(u"key.txt"_s), QByteArray::fromStdString(text.text()) + '\n');
        const QString plain = folder.filePath(u"plain"_s);
        const auto result = kestrova::testing::run(
            QStringLiteral(KESTROVA_AGE),
            {u"-d"_s, u"-i"_s, folder.filePath(u"key.txt"_s), u"-o"_s, plain, path});
        // A refusal and an empty plain file look the same to the caller, so a comparison means
        // something only when the expected bytes are known not to be empty.
        if (result.exitCode != 0)
            return {};
        return readFile(plain);
    }

    QString inBackup(const QString& file) const { return at(u"backup/"_s + file); }

    const AgeIdentity m_key = AgeIdentity::generate();
};

TEST_F(EncryptedOnlineTest, ABackupGoesUpEncryptedAndTheAgeToolDecryptsIt) {
    openWithKey(u"5"_s, m_key);
    backupOnline();

    const QString name = newOnlineName();
    EXPECT_EQ(lbl3(), u"Sauvegarde terminée (chiffrée)"_s);
    EXPECT_EQ(status(), "1");
    // Nothing in clear online; the local pair stays as it is.
    EXPECT_EQ(QDir(online(name)).entryList(QDir::Files, QDir::Name),
              (QStringList{name + u".zip.age"_s, name + u".zip.ini.age"_s}));
    const QByteArray archive = readFile(inBackup(name + u".zip"_s));
    ASSERT_TRUE(archive.startsWith("PK"));
    EXPECT_EQ(ageDecrypt(online(name + u'/' + name + u".zip.age"_s), m_key), archive);
    EXPECT_EQ(ageDecrypt(online(name + u'/' + name + u".zip.ini.age"_s), m_key),
              readFile(inBackup(name + u".zip.ini"_s)));
    // A newly generated identity must be refused, or the matches above would not show that the
    // file is bound to m_key.
    EXPECT_TRUE(
        ageDecrypt(online(name + u'/' + name + u".zip.age"_s), AgeIdentity::generate()).isEmpty());
}

TEST_F(EncryptedOnlineTest, AnEncryptedBackupRestoresAndAPlainOneBesideItToo) {
    const QString encrypted = u"MvBcK 01-12-2026 10-00-00"_s;
    const QString plain = u"MvBcK 02-12-2026 10-00-00"_s;
    makeEncryptedBackup(encrypted, m_key);
    makeOnlineBackup(plain);
    for (const QString& name : {encrypted, plain}) {
        SCOPED_TRACE(name.toStdString());
        // The tree is changed again and transit removed on each pass, so what the first restore
        // left cannot make the second one pass.
        changeTheDataTree();
        QFile::remove(at(u"transit"_s));
        openWithKey(u"5"_s, m_key);
        restoreOnline(name);

        expectTheDataTreeBack();
        EXPECT_TRUE(lbl3().startsWith(u"Restauration terminée"_s)) << lbl3().toStdString();
        EXPECT_EQ(status(), "2");
        EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
        EXPECT_TRUE(readFile(inBackup(name + u".zip"_s)).startsWith("PK"));
        m_now += 60;
    }
    // The restore's local copy must equal, byte for byte, what age makes of the same online file,
    // not just begin like a zip.
    EXPECT_EQ(readFile(inBackup(encrypted + u".zip"_s)),
              ageDecrypt(online(encrypted + u'/' + encrypted + u".zip.age"_s), m_key));
}

// Once connected, the panel says whether the account file holds a key; a backup in clear ends
// without "(chiffrée)".
TEST_F(EncryptedOnlineTest, ThePanelSaysWhenOnlineBackupsAreEncrypted) {
    const QString guidance =
        u"Veuillez choisir une de vos sauvegardes dans la liste de gauche pour la restaurer"_s;
    for (const bool encrypting : {true, false}) {
        SCOPED_TRACE(encrypting ? "with a key" : "without a key");
        openWithKey(u"5"_s, encrypting ? std::optional(m_key) : std::nullopt);
        click(u"btn7"_s);
        click(u"Connect"_s);
        EXPECT_EQ(lbl3(), encrypting ? guidance + u" (chiffrement actif)"_s : guidance);
        if (!encrypting) {
            backupOnline();
            EXPECT_EQ(lbl3(), u"Sauvegarde terminée"_s);
        }
    }
}

// Whatever stands in the way, nothing local changes and tempbck goes: the local pair of the same
// name, the data tree and the status file are as they were.
TEST_F(EncryptedOnlineTest, ARestoreThatCannotDecryptChangesNothing) {
    const QString name = u"MvBcK 03-12-2026 10-00-00"_s;
    makeEncryptedBackup(name, m_key);
    const QString archive = online(name + u'/' + name + u".zip.age"_s);
    const QString sidecar = online(name + u'/' + name + u".zip.ini.age"_s);
    const QByteArray sealedArchive = readFile(archive);
    const QByteArray sealedSidecar = readFile(sidecar);
    // A fourth chunk must exist, so that the damage below falls after data that still decrypts.
    ASSERT_GT(sealedArchive.size(), PayloadStart + 3 * SealedChunk);
    changeTheDataTree();

    struct Case {
        const char* what;
        std::optional<AgeIdentity> key;
        std::function<void(QByteArray&)> change; // of the archive's encrypted bytes
        QString shown;
    };
    const auto none = [](QByteArray&) {
    };
    // The altered byte is the sixth of the second chunk: the first chunk is intact, and the fault
    // shows only once decryption is under way.
    const Case cases[] = {
        {"no key installed", std::nullopt, none, NoKey},
        {"another key", AgeIdentity::generate(), none, WrongKey},
        {"a byte altered", m_key, [](QByteArray& b) { b[PayloadStart + SealedChunk + 5] ^= 1; },
         Altered},
        {"the final chunk lost", m_key,
         [](QByteArray& b) {
             // Keeps the chunks before the last one, so the file ends cleanly on a chunk boundary
             // and only the missing final chunk betrays the loss. With 300,080 sealed bytes,
             // 300,079 / 65,552 gives 4 and 262,208 bytes stay after the header. The - 1 matters
             // when the last chunk is full: 131,104 bytes give 1, not 2, so a chunk is still
             // dropped.
             b.truncate(PayloadStart + (b.size() - PayloadStart - 1) / SealedChunk * SealedChunk);
         },
         Altered},
        {"bytes appended", m_key, [](QByteArray& b) { b.append("more"); }, Altered},
        {"cut inside a chunk", m_key, [](QByteArray& b) { b.chop(1000); }, Altered},
    };
    // The online pair and the local pair are written afresh for each case, so none depends on the
    // one before. Only the archive is damaged; the sidecar stays valid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray changed = sealedArchive;
        c.change(changed);
        writeFile(archive, changed);
        writeFile(sidecar, sealedSidecar);
        writeFile(inBackup(name + u".zip"_s), "local archive");
        writeFile(inBackup(name + u".zip.ini"_s), "local sidecar");
        openWithKey(u"5"_s, c.key);
        restoreOnline(name);

        EXPECT_EQ(lbl3(), c.shown);
        EXPECT_EQ(readFile(inBackup(name + u".zip"_s)), "local archive");
        EXPECT_EQ(readFile(inBackup(name + u".zip.ini"_s)), "local sidecar");
        EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
        EXPECT_FALSE(statusExists());
        EXPECT_EQ(readFile(at(u"Logs/journal.log"_s)), "changed since the backup");
    }
}

// Retention finds the age of an encrypted backup from its encrypted archive, and counts and
// deletes it as a plain one.
TEST_F(EncryptedOnlineTest, RetentionDatesAndCountsEncryptedBackupsLikePlainOnes) {
    struct Aged {
        QString name;
        bool encrypted;
    };
    // The names run against the dates: in table order the archives are dated 9:00, 10:00 and
    // 11:00. With a limit of 2 that counts the new backup, "MvBcK 3" and "MvBcK 1" go and "MvBcK
    // 2" stays; sorting by name would have kept "MvBcK 3".
    const Aged aged[] = {{u"MvBcK 3"_s, true}, {u"MvBcK 1"_s, false}, {u"MvBcK 2"_s, true}};
    const QDateTime first(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    for (qsizetype i = 0; i < qsizetype(std::size(aged)); ++i) {
        const QString file = online(aged[i].name + u'/' + aged[i].name + u".zip"_s);
        const QString suffix = aged[i].encrypted ? u".age"_s : QString();
        writeFile(file + suffix, "archive", first.addSecs(3600 * i));
        writeFile(file + u".ini"_s + suffix, "sidecar");
    }
    openWithKey(u"2"_s, m_key);
    backupOnline();

    EXPECT_EQ(lbl3(), u"Sauvegarde terminée (chiffrée)"_s);
    EXPECT_EQ(onlineRoot(), byName({u"MvBcK 2"_s, newOnlineName()}));
}

// A fifth line that is no key stops either mode before anything is sent or made.
TEST_F(EncryptedOnlineTest, AnUnreadableKeyStopsBeforeAnyRequest) {
    // Gives the service something to list, so the empty list below is due to the key and not to an
    // empty account.
    makeOnlineBackup(u"MvBcK 1"_s);
    QByteArray account;
    // Written by hand because formatCloudAccount takes its key from a valid identity. The two
    // empty lines keep the bad key on the fifth, and each line is masked before its newline is
    // added.
    for (const QString& line :
         {m_service.token(), u"5"_s, QString(), QString(), u"AGE-SECRET-KEY-1NOTAKEY"_s})
        account += kestrova::archive::maskchars(line).toUtf8() + '\n';
    writeFile(at(u"mvcloud.lic"_s), account);
    openWindow(m_service.settings());
    m_service.clearRequests();

    backupOnline();
    EXPECT_EQ(lbl3(), Unreadable);
    click(u"btn7"_s);
    click(u"Connect"_s);
    EXPECT_EQ(lbl3(), Unreadable);
    EXPECT_TRUE(lst1Items().isEmpty());
    EXPECT_TRUE(takeRoutes().isEmpty());
    EXPECT_FALSE(statusExists());
    // The key is checked before the local archive is made, not just before the first request.
    EXPECT_TRUE(QDir(at(u"backup"_s)).isEmpty());
}

} // namespace
