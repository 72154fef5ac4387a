/*
 * Runs the --check command in this process against an emulated online service and compares exit
 * code, printed line, log and requests with what the state of the backups calls for. A test fills
 * a source folder, has the program's own code build, encrypt and upload the backup, ages or
 * damages the stored files, then calls check. The exit code is 0 for a good backup, 1 for a failed
 * check, 2 for wrong use and 3 for one older than allowed. The checked folder is recorded when the
 * account file is written, so a test must not change it afterwards.
 */
#include "CheckText.h"
#include "MvcloudLic.h"

#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/archive/CharacterMask.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/cloud/EncryptedUpload.h"
#include "kestrova/cloud/StoredUpload.h"
#include "kestrova/crypto/AgeKeys.h"

#include "CaseName.h"
#include "ServiceEmulator.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::AccountKey;
using kestrova::crypto::AgeIdentity;
using kestrova::testing::readFile;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::writeFile;
using kestrova::tools::Console;
using kestrova::tools::Echo;

namespace {

// In seconds, the unit addSecs takes.
constexpr qint64 Day = 24 * 60 * 60;

// What a folder holds: each file's path, size and MD5, and each folder.
QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> found;
    // Hidden and system entries are included, so a stray temporary file left by the check counts
    // as a change. Folders are listed in their own right, so an empty one is seen too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        if (info.isDir()) {
            // No file's entry can equal this word, so a file replaced by a folder of the same name
            // shows as a difference.
            found[relative] = "folder";
            continue;
        }
        const QByteArray md5 =
            QCryptographicHash::hash(readFile(info.filePath()), QCryptographicHash::Md5).toHex();
        // For the transit file, which holds 012, this gives 3, a space and 32 hexadecimal digits.
        found[relative] = QByteArray::number(info.size()) + ' ' + md5;
    }
    return found;
}

// The members are public because the set-up functions of the Failures table are lambdas outside
// the class that reach into it.
class CheckCommand : public testing::Test {
public:
    ServiceEmulator m_service;
    QTemporaryDir m_base;   // the folder checked
    QTemporaryDir m_source; // where the backups are made
    QStringList m_input;    // the lines typed at the console
    QStringList m_out;
    QStringList m_err;
    QList<Echo> m_echoes;
    QMap<QString, QByteArray> m_before;

    void SetUp() override {
        // The checked folder holds a data tree, a backup, a status file and the account file.
        writeFile(at(u"Patients/Cat0/dossier.txt"_s), "current data");
        writeFile(at(u"backup/MvBcK local.zip"_s), "a local backup");
        writeFile(at(u"transit"_s), "012");
        // Comes after the other files of the checked folder, since it takes the snapshot that
        // expectNothingChanged compares with. The default key means that backups are stored
        // unencrypted; makeData touches only the source folder.
        writeAccount(AccountKey());
        makeData(5);
    }

    QString at(const QString& relative) const { return m_base.filePath(relative); }
    QString stored(const QString& relative) const { return m_service.storage() + u'/' + relative; }

    void writeAccount(const AccountKey& key) {
        kestrova::cloud::CloudAccount account{m_service.token(), u"5"_s};
        account.key = key;
        writeFile(at(u"mvcloud.lic"_s), kestrova::cloud::formatCloudAccount(account));
        // A new account file makes a new starting state; without a fresh snapshot the test's own
        // change would count as one made by the check.
        m_before = contents(m_base.path());
    }

    // The source's data tree: files text files in the data folders and one settings file.
    void makeData(int files) {
        // This removes the archives under out as well, so a test that checks a local pair must do
        // so before the next makeData.
        QDir(m_source.path()).removeRecursively();
        for (const QString& folder : {u"Logs"_s, u"Transfert"_s, u"Patients"_s, u"Mvmtn"_s})
            QDir().mkpath(m_source.filePath(folder));
        // The notes go round Cat0, Cat1 and Cat2 and differ in length: note 0 has 200 × 24 = 4800
        // bytes, note 1 has 4824. With scan.bin and index.inf an archive holds files + 2, so 5
        // gives 7, 20 gives 22 and 1 gives 3.
        for (int i = 0; i < files; ++i)
            writeFile(m_source.filePath(u"Patients/Cat%1/note %2.txt"_s.arg(i % 3).arg(i)),
                      QByteArray("Consultation du patient ").repeated(200 + i));
        // Random bytes hardly compress, so the archive stays well over the 150000 bytes at which
        // one test cuts its download.
        writeFile(m_source.filePath(u"Transfert/scan.bin"_s),
                  kestrova::testing::randomBytes(400000));
        writeFile(m_source.filePath(u"index.inf"_s), "[index]");
    }

    static inline const QString Name = u"MvBcK 28-12-2026 10-00-00"_s;

    // Makes a backup of the source and stores it online as the program does, encrypted to key
    // when it encrypts; its files stored days ago.
    void putOnline(const QString& name, const AccountKey& key = AccountKey(), double days = 5.2) {
        // The archive and its .ini sidecar stay under out after the upload, where the tests of
        // local backups find them.
        const QString archive = m_source.filePath(u"out/"_s + name + u".zip"_s);
        QDir().mkpath(m_source.filePath(u"out"_s));
        kestrova::archive::buildBackup(m_source.path(), archive,
                                       [](kestrova::archive::BackupMilestone) {});
        kestrova::cloud::CloudRequests requests(m_service.settings());
        requests.authorize(m_service.token());
        requests.createFolder(name);
        for (const QString& file : QStringList{archive, archive + u".ini"_s}) {
            const auto source = kestrova::cloud::backupUploadSource(file, key);
            // With a key the archive's stored name gains .age, while the folder keeps the backup's
            // plain name.
            const QString target = kestrova::cloud::onlineFileName(QFileInfo(file).fileName(), key);
            // An ASSERT in a helper leaves only the helper: the test goes on, with the failure
            // recorded.
            ASSERT_TRUE(kestrova::cloud::storedAsSent(
                requests.upload(*source, u'/' + name + u'/' + target), requests.sentContentHash()));
            // The check orders backups by the time their files were stored, not by the date in
            // their names, so this value decides which one is the newest.
            setStoredTime(name + u'/' + target, days);
        }
        // Only the check's own requests are of interest.
        m_service.clearRequests();
    }

    // The backup name stored anew, replacing the one put online before.
    void putAnew(const AccountKey& key) {
        // Where prepare has already stored a plain backup under this name, its .zip must not stay
        // beside the new .zip.age.
        QDir(stored(Name)).removeRecursively();
        putOnline(Name, key);
    }

    void setStoredTime(const QString& relative, double days) {
        QFile file(stored(relative));
        // setFileTime needs an open file. 5.2 days become 5.2 × 86400 = 449280 seconds before now;
        // the fraction keeps the age clear of a whole day while the test runs.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-qint64(days * double(Day))),
                             QFileDevice::FileModificationTime));
    }

    // One byte of a stored file changed where it lies: the service's metadata follows it.
    void alterAtRest(const QString& relative) {
        QByteArray bytes = readFile(stored(relative));
        // Flipping one bit surely changes the byte and leaves the size as it was, so only a look
        // at the content can notice it. The file must not be empty.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        writeFile(stored(relative), bytes);
        // Writing has set the modification time to now, so the age is put back to the default of
        // putOnline.
        setStoredTime(relative, 5.2);
    }

    Console console() {
        // The functions hold this fixture's address, so the console must not outlive it. Each
        // question uses up one line of m_input; once they are gone the answer is a null text, as
        // if nothing had been typed.
        return {[this](const char*, Echo echo) {
                    m_echoes << echo;
                    return m_input.isEmpty() ? QString() : m_input.takeFirst();
                },
                [this](const QString& text) { m_out << text; },
                [this](const QString& text) {
                    m_err << text;
                }};
    }

    // Only the printed lines are cleared. m_echoes, the log file and the service's requests carry
    // on from one call to the next, so a test that checks twice finds the log lines of both.
    int check(const QStringList& arguments = {}) {
        m_out.clear();
        m_err.clear();
        return kestrova::tools::runMvcloudLic(QStringList{u"--check"_s, m_base.path()} + arguments,
                                              m_service.settings(), console());
    }

    // Normal lines first, then errors, whatever order they came in.
    QString said() const { return (m_out + m_err).join(u'\n'); }

    QStringList logLines() const {
        // Empty parts are dropped, so a line break after the last entry does not count as a
        // further one.
        return QString::fromUtf8(readFile(at(u"mvcloud-check.log"_s)))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // Nothing of the folder changed but the log, and nothing online was deleted or sent.
    void expectNothingChanged() {
        // The comparison is with the state at the last writeAccount. The requests are those since
        // the last clearRequests, which putOnline calls at its end so that its own uploads do not
        // count here.
        QMap<QString, QByteArray> after = contents(m_base.path());
        after.remove(u"mvcloud-check.log"_s);
        EXPECT_EQ(after, m_before);
        for (const kestrova::testing::RecordedRequest& request : m_service.requests()) {
            EXPECT_FALSE(request.path.contains("upload") || request.path.contains("delete") ||
                         request.path.contains("create"))
                << request.path.toStdString();
        }
    }

    // Stores name online with setUp, then clears the record of requests so that only the check's
    // are seen.
    void prepare(const QString& name, const std::function<void(CheckCommand&)>& setUp) {
        putOnline(name);
        if (setUp)
            setUp(*this);
        // Faults that setUp has armed in the service must survive this call, as they are meant for
        // the check that follows.
        m_service.clearRequests();
    }
};

// A copy at namespace scope for zip() and the table. It has to stand before Failures, whose
// messages are put together from it while the program starts.
const QString Name = CheckCommand::Name;

TEST_F(CheckCommand, APlainBackupChecksAndSaysSoInOneLine) {
    putOnline(Name);
    EXPECT_EQ(check(), 0) << said().toStdString();
    ASSERT_EQ(m_out.size(), 1) << said().toStdString();
    const QString files = kestrova::tools::frenchNumber(7);
    EXPECT_TRUE(m_out[0].startsWith(
        u"Sauvegarde en ligne « %1 » vérifiée : %2 fichiers, "_s.arg(Name, files)))
        << m_out[0].toStdString();
    // The 5.2 days are said as 5: the age is given in whole days.
    EXPECT_TRUE(m_out[0].contains(u" Mo, faite il y a 5 jours / Online backup \"%1\" checked: 7 "
                                  u"files, "_s.arg(Name)))
        << m_out[0].toStdString();
    EXPECT_TRUE(m_out[0].endsWith(u" MB, made 5 days ago"_s)) << m_out[0].toStdString();

    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 1);
    // Time, name, number of files and message, parted by tabs. Of the message the log keeps only
    // the French half, before the slash.
    const QStringList fields = log[0].split(u'\t');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_TRUE(QDateTime::fromString(fields[0], u"yyyy-MM-dd HH:mm:ss"_s).isValid());
    EXPECT_EQ(fields[1], Name);
    EXPECT_EQ(fields[2], u"7"_s);
    EXPECT_EQ(fields[3], m_out[0].section(u" / "_s, 0, 0));
    expectNothingChanged();
}

TEST_F(CheckCommand, AnEncryptedBackupChecksWithTheKeyOfTheAccountFile) {
    const AccountKey key(AgeIdentity::generate());
    writeAccount(key);
    putOnline(Name, key);
    // Without this the test would also pass on a backup that had been stored unencrypted.
    ASSERT_TRUE(QFile::exists(stored(Name + u'/' + Name + u".zip.age"_s)));
    EXPECT_EQ(check(), 0) << said().toStdString();
    EXPECT_TRUE(said().contains(u"vérifiée : "_s)) << said().toStdString();
    expectNothingChanged();
}

TEST_F(CheckCommand, TheNewestWholeBackupIsCheckedAndAllOfThemNewestFirst) {
    // Names and ages disagree: 02-12 was stored 20 days ago and 03-12 25 days ago, so the order
    // 02, 03, 01 can come only from the stored times.
    putOnline(u"MvBcK 01-12-2026 10-00-00"_s, AccountKey(), 30);
    putOnline(u"MvBcK 02-12-2026 10-00-00"_s, AccountKey(), 20);
    putOnline(u"MvBcK 03-12-2026 10-00-00"_s, AccountKey(), 25);
    // The newest folder lacks its archive: it is no backup to restore.
    putOnline(u"MvBcK 04-12-2026 10-00-00"_s, AccountKey(), 1);
    QFile::remove(stored(u"MvBcK 04-12-2026 10-00-00/MvBcK 04-12-2026 10-00-00.zip"_s));

    // The incomplete 04-12 is passed over without a failure here, although it was stored last.
    EXPECT_EQ(check(), 0) << said().toStdString();
    EXPECT_TRUE(said().contains(u"« MvBcK 02-12-2026 10-00-00 » vérifiée"_s))
        << said().toStdString();

    // With --all the incomplete folder is reported too, and its one failure is enough for exit
    // code 1.
    EXPECT_EQ(check({u"--all"_s}), 1) << said().toStdString();
    const QStringList log = logLines();
    // One line from the first call and four from --all, hence the i + 1 below. The incomplete
    // folder comes after the whole ones, though it is the newest.
    ASSERT_EQ(log.size(), 5);
    const QStringList order{u"MvBcK 02-12-2026 10-00-00"_s, u"MvBcK 03-12-2026 10-00-00"_s,
                            u"MvBcK 01-12-2026 10-00-00"_s, u"MvBcK 04-12-2026 10-00-00"_s};
    for (qsizetype i = 0; i < order.size(); ++i)
        EXPECT_EQ(log[i + 1].section(u'\t', 1, 1), order[i]);
    EXPECT_TRUE(log[4].contains(u"non vérifiée : le fichier « MvBcK 04-12-2026 10-00-00.zip » "
                                u"manque"_s))
        << log[4].toStdString();
    expectNothingChanged();
}

// A failed check: what was done to the backup online (or to the account), and what the line
// says of it.
struct Failure {
    // Also turned into the test's name, so two cases may not share a text.
    const char* what;
    std::function<void(CheckCommand&)> setUp;
    QString said;
};

// Adds a parameter to the CheckCommand fixture, which has none of its own, so the table cases use
// the same helpers as the other tests.
class CheckFailure : public CheckCommand, public testing::WithParamInterface<Failure> {};

TEST_P(CheckFailure, IsSaidWithTheBackupsNameAndExitCode1) {
    const Failure& failure = GetParam();
    // A plain backup is online before the case's own setUp runs, so a case only has to spoil or
    // replace it.
    prepare(Name, failure.setUp);
    EXPECT_EQ(check({Name}), 1) << failure.what;
    EXPECT_TRUE(m_out.isEmpty()) << said().toStdString();
    ASSERT_EQ(m_err.size(), 1) << said().toStdString();
    EXPECT_TRUE(m_err[0].startsWith(u"Sauvegarde en ligne « %1 » non vérifiée : "_s.arg(Name)))
        << m_err[0].toStdString();
    EXPECT_TRUE(m_err[0].contains(failure.said)) << failure.what << ": " << m_err[0].toStdString();
    ASSERT_EQ(logLines().size(), 1);
    // The fourth field to the end of the line, which must equal the French half of the printed
    // message.
    EXPECT_EQ(logLines()[0].section(u'\t', 3), m_err[0].section(u" / "_s, 0, 0));
    expectNothingChanged();
}

// The archive's path within the service's storage, as stored and alterAtRest take it. The cases
// append .age for the encrypted archive or .ini for the sidecar.
QString zip() {
    return Name + u'/' + Name + u".zip"_s;
}

const Failure Failures[] = {
    {"a byte altered at rest in a plain archive",
     [](CheckCommand& test) { test.alterAtRest(zip()); },
     u"la somme de contrôle « %1.zip.ini » ne correspond pas à l'archive"_s.arg(Name)},
    {"a byte altered at rest in an encrypted archive",
     [](CheckCommand& test) {
         // The account and the backup get the same key, so the refusal comes from the altered byte
         // and not from a wrong key.
         const AccountKey key(AgeIdentity::generate());
         test.writeAccount(key);
         test.putAnew(key);
         test.alterAtRest(zip() + u".age"_s);
     },
     u"« %1.zip.age » est altéré ou incomplet : le déchiffrement le refuse"_s.arg(Name)},
    {"a folder encrypted for another key",
     [](CheckCommand& test) {
         // Two calls of generate give two different keys, one for the account file and one for the
         // backup.
         test.writeAccount(AccountKey(AgeIdentity::generate()));
         test.putAnew(AccountKey(AgeIdentity::generate()));
     },
     u"elle est chiffrée pour une autre clé"_s},
    {"an encrypted folder and no key",
     [](CheckCommand& test) { test.putAnew(AccountKey(AgeIdentity::generate())); },
     u"aucune clé n'a été donnée"_s},
    {"a folder without its sidecar",
     [](CheckCommand& test) { QFile::remove(test.stored(zip() + u".ini"_s)); },
     u"le fichier « %1.zip.ini » manque"_s.arg(Name)},
    {"no folder of that name",
     [](CheckCommand& test) { QDir(test.stored(Name)).removeRecursively(); },
     u"le fichier « %1.zip.ini » manque"_s.arg(Name)},
    {"an archive that holds no file of the data folders",
     [](CheckCommand& test) {
         // Once scan.bin is gone too, index.inf is the only file left: the archive is sound and
         // not empty, but holds nothing from the data folders.
         test.makeData(0);
         QFile::remove(test.m_source.filePath(u"Transfert/scan.bin"_s));
         test.putAnew(AccountKey());
     },
     u"l'archive ne contient aucun fichier des dossiers de données"_s},
    {"an archive that is not a ZIP archive, with its sidecar",
     [](CheckCommand& test) {
         // The sidecar below gets the checksum of this same text, so the comparison succeeds and
         // the failure has to come from reading the archive itself.
         writeFile(test.stored(zip()), "not an archive");
         writeFile(
             test.stored(zip() + u".ini"_s),
             kestrova::archive::maskchars(
                 u"%1"_s.arg(QString::fromLatin1(
                     QCryptographicHash::hash("not an archive", QCryptographicHash::Md5).toHex())))
                 .toUtf8());
     },
     u"l'archive est endommagée"_s},
    {"a download that never comes whole",
     [](CheckCommand& test) {
         // Ten garbled answers rather than one, so that fetching the file again does not help. The
         // message names the .ini because the sidecar is downloaded first.
         test.m_service.command({{u"cmd"_s, u"fault"_s},
                                 {u"kind"_s, u"garble"_s},
                                 {u"route"_s, u"files/download"_s},
                                 {u"count"_s, 10}});
     },
     u"« %1.zip.ini » n'est pas arrivé tel que le service le garde"_s.arg(Name)},
    {"a download the service refuses",
     [](CheckCommand& test) {
         // A 409 with a path error concerns this one file, whereas the 401 of the next case
         // refuses the account; the two must give different messages.
         test.m_service.failNext(409, R"({"error_summary": "path/restricted_content/..", "error":
                                 {".tag": "path", "path": {".tag": "restricted_content"}}})",
                                 u"files/download"_s, {}, "application/json");
     },
     u"le service refuse le téléchargement de « %1.zip.ini »"_s.arg(Name)},
    {"an account the service refuses",
     [](CheckCommand& test) {
         test.m_service.failNext(401,
                                 R"({"error_summary": "invalid_access_token/..", "error":
                                 {".tag": "invalid_access_token"}})",
                                 u"files/download"_s, {}, "application/json");
     },
     u"le compte en ligne refuse l'accès"_s},
};

// GoogleTest allows no spaces in a test name, so the sentence goes through caseName first.
INSTANTIATE_TEST_SUITE_P(Table, CheckFailure, testing::ValuesIn(Failures), [](const auto& info) {
    return kestrova::testing::caseName(info.param.what);
});

TEST_F(CheckCommand, ADownloadCutPartWayGoesOnAndIsChecked) {
    // The sidecar's download is too short to be cut; the archive's first try is cut, and the
    // next one goes on with the rest (206) or, from a service that ignores ranges, sends the
    // whole file again (200), of which the bytes seen already are passed over.
    for (const bool whole : {false, true}) {
        // The second pass stores a backup under the same name, so the one from the first pass
        // goes.
        QDir(stored(Name)).removeRecursively();
        prepare(Name, [whole](CheckCommand& test) {
            test.m_service.cutNext(u"files/download"_s, ServiceEmulator::Part::Answer, 150000, 0,
                                   2);
            if (whole)
                test.m_service.answerWholeNext();
        });
        EXPECT_EQ(check({Name}), 0) << whole << said().toStdString();
        const QList<kestrova::testing::RecordedRequest> requests = m_service.requests();
        // The sidecar, the archive that is cut, and the second try. Bytes 0 to 149999 have arrived
        // by then, so the range begins at 150000. It is asked for in both passes, since only the
        // answer shows whether the service heeds it.
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests[2].header("Range"), "bytes=150000-");
        expectNothingChanged();
    }
}

TEST_F(CheckCommand, TheKeyTypedFromTheSheetIsProvedInsteadOfTheInstalledOne) {
    const AgeIdentity identity = AgeIdentity::generate();
    kestrova::crypto::SecretText text;
    identity.writeText(text);
    const QString typed = QString::fromLatin1(text.text().data(), qsizetype(text.text().size()));
    // The account file holds no key; the backups were encrypted to the sheet's.
    putOnline(Name, AccountKey(identity));

    // Blanks around the key and small letters must not matter, as the text is copied by hand from
    // paper.
    m_input = {u"  "_s + typed.toLower() + u"  "_s};
    EXPECT_EQ(check({u"--key"_s}), 0) << said().toStdString();
    // Asked once, with the typed text hidden. This has to stand before the later runs, because
    // m_echoes keeps growing.
    EXPECT_EQ(m_echoes, QList<Echo>{Echo::Hidden});
    EXPECT_FALSE(said().contains(typed));

    // A well-formed key that no stored backup was encrypted to: it passes its own control and is
    // refused only as another key.
    m_input = {QString::fromLatin1([] {
        kestrova::crypto::SecretText other;
        AgeIdentity::generate().writeText(other);
        return QByteArray(other.text().data(), qsizetype(other.text().size()));
    }())};
    EXPECT_EQ(check({u"--key"_s}), 1);
    EXPECT_TRUE(said().contains(u"elle est chiffrée pour une autre clé"_s)) << said().toStdString();

    QString mistyped = typed;
    // Q becomes P and anything else becomes Q, so the character surely changes. Both letters
    // belong to the alphabet of age keys, which leaves the checksum to find the mistake.
    mistyped[20] = mistyped[20] == u'Q' ? u'P' : u'Q';
    m_input = {mistyped};
    EXPECT_EQ(check({u"--key"_s}), 1);
    EXPECT_TRUE(said().contains(u"la clé ne passe pas son contrôle"_s)) << said().toStdString();
    expectNothingChanged();
}

TEST_F(CheckCommand, AnOlderBackupThanMaxAgeIsCheckedWithExitCode3) {
    putOnline(Name, AccountKey(), 5.2);
    // The age of 5.2 days counts as 5, and only an age above the limit is too old: 5 > 7 and 5 > 5
    // are false, 5 > 4 is true. With exit code 3 the backup itself is still good, so its line goes
    // to the normal output.
    EXPECT_EQ(check({u"--max-age"_s, u"7"_s}), 0) << said().toStdString();
    EXPECT_EQ(check({u"--max-age"_s, u"5"_s}), 0) << said().toStdString();
    EXPECT_EQ(check({u"--max-age"_s, u"4"_s}), 3) << said().toStdString();
    ASSERT_EQ(m_out.size(), 1);
    EXPECT_TRUE(m_out[0].startsWith(u"La dernière sauvegarde en ligne date de 5 jours (plus de 4 "
                                    u"jours) : « %1 » vérifiée, "_s.arg(Name)))
        << m_out[0].toStdString();
    EXPECT_TRUE(
        m_out[0].contains(u" / The latest online backup is 5 days old (more than 4 days)"_s))
        << m_out[0].toStdString();
    expectNothingChanged();
}

TEST_F(CheckCommand, AnArchiveWithLessThanHalfTheFilesOfTheLastCheckFails) {
    // This makes 22 files, which the successful check below leaves in the log as the measure for
    // later ones.
    makeData(20);
    putOnline(u"MvBcK 01-12-2026 10-00-00"_s, AccountKey(), 3);
    EXPECT_EQ(check(), 0) << said().toStdString();
    makeData(1);
    putOnline(Name, AccountKey(), 1);
    // A local check counts apart: the online one before is not its measure.
    EXPECT_EQ(check({m_source.filePath(u"out/"_s + Name + u".zip"_s)}), 0) << said().toStdString();
    // The archive's 3 files are less than 11, half of 22. The local check just before succeeded
    // with 3, yet it has not become the measure for online backups.
    EXPECT_EQ(check(), 1) << said().toStdString();
    EXPECT_TRUE(said().contains(u"l'archive ne contient que 3 fichiers, moins de la moitié des 22 "
                                u"de la vérification réussie du "_s))
        << said().toStdString();
    // This makes 11 files, exactly half of 22, and only fewer than half is refused.
    makeData(9);
    putOnline(u"MvBcK 29-12-2026 10-00-00"_s, AccountKey(), 0.5);
    EXPECT_EQ(check(), 0) << said().toStdString();
    EXPECT_TRUE(said().contains(u"faite il y a moins d'un jour"_s)) << said().toStdString();
    expectNothingChanged();
}

TEST_F(CheckCommand, ALocalPairIsCheckedByItsFileName) {
    putOnline(Name);
    const QString archive = m_source.filePath(u"out/"_s + Name + u".zip"_s);
    EXPECT_EQ(check({archive}), 0) << said().toStdString();
    EXPECT_TRUE(said().startsWith(u"Sauvegarde locale « %1.zip » vérifiée : "_s.arg(Name)))
        << said().toStdString();
    QFile::remove(archive + u".ini"_s);
    EXPECT_EQ(check({archive}), 1) << said().toStdString();
    EXPECT_TRUE(said().contains(u"le fichier « %1.zip.ini » manque"_s.arg(Name)))
        << said().toStdString();
    // putOnline has emptied the list of requests, so a request found here would come from the
    // local checks, which must do without the service.
    EXPECT_TRUE(m_service.requests().isEmpty());
    expectNothingChanged();
}

TEST_F(CheckCommand, NoBackupOnlineIsAFailure) {
    EXPECT_EQ(check(), 1);
    EXPECT_TRUE(said().contains(u"Aucune sauvegarde en ligne complète à vérifier"_s))
        << said().toStdString();
    // Even a run that finds nothing to check leaves its line in the log.
    EXPECT_EQ(logLines().size(), 1);
    expectNothingChanged();
}

TEST_F(CheckCommand, WrongUseIsExitCode2) {
    // In turn: no folder, one argument too many, a name together with --all, --max-age without a
    // value, with a negative one and with a word, an unknown option, and --check given twice.
    const QStringList uses[] = {
        {u"--check"_s},
        {u"--check"_s, u"a"_s, u"b"_s, u"c"_s},
        {u"--check"_s, u"a"_s, u"b"_s, u"--all"_s},
        {u"--check"_s, u"a"_s, u"--max-age"_s},
        {u"--check"_s, u"a"_s, u"--max-age"_s, u"-1"_s},
        {u"--check"_s, u"a"_s, u"--max-age"_s, u"deux"_s},
        {u"--check"_s, u"a"_s, u"--frobnicate"_s},
        {u"--check"_s, u"--check"_s, u"a"_s},
    };
    for (const QStringList& use : uses) {
        // The command is called directly, since check would put --check and the base folder before
        // the arguments; the errors of the previous use must therefore be cleared here.
        m_err.clear();
        EXPECT_EQ(kestrova::tools::runMvcloudLic(use, m_service.settings(), console()), 2)
            << use.join(u' ').toStdString();
        EXPECT_FALSE(m_err.isEmpty());
    }
}

} // namespace
