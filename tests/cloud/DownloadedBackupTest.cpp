#include "kestrova/cloud/DownloadedBackup.h"

#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/platform/Error.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::downloadFolder;
using kestrova::cloud::takeDownloadedBackup;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

class DownloadedBackup : public testing::Test {
protected:
    QTemporaryDir m_dir;
    QString base() const { return m_dir.filePath(u"mirovel"_s); }
    QString at(const QString& relative) const { return base() + u'/' + relative; }

    void downloaded(const QString& name) const {
        writeFile(downloadFolder(base(), name) + u'/' + name + u".zip"_s, "the archive");
        writeFile(downloadFolder(base(), name) + u'/' + name + u".zip.ini"_s, "the sidecar");
    }
};

} // namespace

TEST_F(DownloadedBackup, ComesDownIntoItsOwnFolderOfTempbck) {
    QDir().mkpath(at(u"TempBck/N"_s));
    EXPECT_EQ(downloadFolder(base(), u"n"_s), at(u"TempBck/N"_s));
    QDir(at(u"TempBck"_s)).removeRecursively();
    EXPECT_EQ(downloadFolder(base(), u"N"_s), at(u"tempbck/N"_s));
}

TEST_F(DownloadedBackup, ReplacesTheLocalPairAndRemovesTempbck) {
    writeFile(at(u"backup/N.zip"_s), "older archive");
    writeFile(at(u"backup/n.ZIP.ini"_s), "older sidecar, other letter case");
    downloaded(u"N"_s);

    EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(u"backup/N"_s));
    EXPECT_EQ(readFile(at(u"backup/N.zip"_s)), "the archive");
    EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)), "the sidecar");
    // Compared as stored: where letter case is ignored, "n.ZIP.ini" names the new sidecar too.
    EXPECT_EQ(QDir(at(u"backup"_s)).entryList(QDir::Files, QDir::Name),
              (QStringList{u"N.zip"_s, u"N.zip.ini"_s}));
    EXPECT_EQ(QDir(base()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"backup"_s});
}

TEST_F(DownloadedBackup, UsesTheBackupFolderAsWindowsFindsItOrMakesIt) {
    for (const QString& existing : {u"Backup"_s, QString()}) {
        QDir(base()).removeRecursively();
        if (!existing.isEmpty())
            QDir().mkpath(at(existing));
        downloaded(u"N"_s);
        const QString folder = existing.isEmpty() ? u"backup"_s : existing;
        EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(folder + u"/N"_s));
        EXPECT_EQ(readFile(at(folder + u"/N.zip.ini"_s)), "the sidecar");
    }
}

// A name from the service that would lead out of tempbck or the backup folder makes no folder and
// sends no request: "..\x" once made the restore write beside the base folder.
TEST_F(DownloadedBackup, ANameThatLeavesItsFolderTouchesNothing) {
    kestrova::cloud::ServiceSettings settings;
    settings.rpcUrl = settings.contentUrl = u"https://127.0.0.1:1"_s; // never answers
    kestrova::cloud::CloudRequests requests(settings);
    QDir().mkpath(base());
    for (const QString& name : {u"..\\x"_s, u"..\\..\\x"_s, u".."_s, u"NUL"_s}) {
        EXPECT_THROW(kestrova::cloud::downloadBackup(requests, base(), name, {}),
                     kestrova::platform::Error)
            << name.toStdString();
        EXPECT_THROW(downloadFolder(base(), name), kestrova::platform::Error);
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"mirovel"_s});
    EXPECT_TRUE(QDir(base()).isEmpty());
}
