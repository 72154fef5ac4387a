/*
 * Checks how a downloaded archive and its sidecar move from a temporary folder into the local
 * backup folder. downloadFolder says where the pair is to be put, the fixture writes it there, and
 * takeDownloadedBackup moves it and clears up. Folders and files already on disk are matched
 * without regard to letter case.
 */
#include "kestrova/cloud/DownloadedBackup.h"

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

    // Asks downloadFolder for the place, so the pair lies just where takeDownloadedBackup will
    // look.
    void downloaded(const QString& name) const {
        writeFile(downloadFolder(base(), name) + u'/' + name + u".zip"_s, "the archive");
        writeFile(downloadFolder(base(), name) + u'/' + name + u".zip.ini"_s, "the sidecar");
    }
};

} // namespace

TEST_F(DownloadedBackup, ComesDownIntoItsOwnFolderOfTempbck) {
    // An existing folder keeps its spelling at both levels: asking for "n" finds "N". Once it is
    // gone, the default "tempbck" and the name as given are used.
    QDir().mkpath(at(u"TempBck/N"_s));
    EXPECT_EQ(downloadFolder(base(), u"n"_s), at(u"TempBck/N"_s));
    QDir(at(u"TempBck"_s)).removeRecursively();
    EXPECT_EQ(downloadFolder(base(), u"N"_s), at(u"tempbck/N"_s));
}

TEST_F(DownloadedBackup, ReplacesTheLocalPairAndRemovesTempbck) {
    writeFile(at(u"backup/N.zip"_s), "older archive");
    writeFile(at(u"backup/n.ZIP.ini"_s), "older sidecar, other letter case");
    downloaded(u"N"_s);

    // The returned path has no extension; ".zip" and ".zip.ini" are added to it.
    EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(u"backup/N"_s));
    EXPECT_EQ(readFile(at(u"backup/N.zip"_s)), "the archive");
    EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)), "the sidecar");
    // On a case-sensitive file system the old sidecar would otherwise stay beside the new one.
    EXPECT_FALSE(QFileInfo::exists(at(u"backup/n.ZIP.ini"_s)));
    EXPECT_EQ(QDir(base()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"backup"_s});
}

TEST_F(DownloadedBackup, UsesTheBackupFolderAsWindowsFindsItOrMakesIt) {
    for (const QString& existing : {u"Backup"_s, QString()}) {
        // Removes the first pass's "Backup", so the second really starts without such a folder.
        QDir(base()).removeRecursively();
        if (!existing.isEmpty())
            QDir().mkpath(at(existing));
        downloaded(u"N"_s);
        const QString folder = existing.isEmpty() ? u"backup"_s : existing;
        EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(folder + u"/N"_s));
        EXPECT_EQ(readFile(at(folder + u"/N.zip.ini"_s)), "the sidecar");
    }
}
