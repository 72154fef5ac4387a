#include "kestrova/cloud/OnlineRestore.h"

#include "kestrova/platform/Error.h"

#include "TestFiles.h"
#include "ZipMakers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::downloadedArchivePath;
using kestrova::cloud::takeDownloadedBackup;
using kestrova::platform::Error;
using kestrova::testing::rawZip;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

class DownloadedBackup : public testing::Test {
protected:
    QTemporaryDir m_dir;
    QString base() const { return m_dir.filePath(u"mirovel"_s); }
    QString at(const QString& relative) const { return base() + u'/' + relative; }
};

} // namespace

TEST_F(DownloadedBackup, TakesArchiveAndSidecarIntoTheBackupFolderAndNothingOutside) {
    writeFile(at(u"backup/N.zip"_s), "older archive");
    writeFile(at(u"backup/n.ZIP.ini"_s), "older sidecar, other letter case");
    writeFile(downloadedArchivePath(base(), u"N"_s),
              rawZip({{"N/", "", 0},
                      {"N/N.zip", "the archive"},
                      {"N/N.zip.ini", "the sidecar"},
                      {"../evil.txt", "climbs out of tempbck"},
                      {"N/../../../outside.txt", "climbs out of the base folder"},
                      {"/etc/absolute.txt", "absolute"}}));

    EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(u"backup/N"_s));
    EXPECT_EQ(readFile(at(u"backup/N.zip"_s)), "the archive");
    EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)), "the sidecar");
    EXPECT_FALSE(QFileInfo::exists(at(u"backup/n.ZIP.ini"_s)));
    EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
    EXPECT_FALSE(QFileInfo::exists(at(u"evil.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(u"outside.txt"_s)));
    EXPECT_EQ(QDir(base()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"backup"_s});
}

TEST_F(DownloadedBackup, UsesTheBackupFolderAsWindowsFindsItOrMakesIt) {
    for (const QString& existing : {u"Backup"_s, QString()}) {
        QDir(base()).removeRecursively();
        if (!existing.isEmpty())
            QDir().mkpath(at(existing));
        writeFile(downloadedArchivePath(base(), u"N"_s),
                  rawZip({{"N/N.zip", "archive"}, {"N/N.zip.ini", "sidecar"}}));
        const QString folder = existing.isEmpty() ? u"backup"_s : existing;
        EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(folder + u"/N"_s));
        EXPECT_EQ(readFile(at(folder + u"/N.zip.ini"_s)), "sidecar");
    }
}

TEST_F(DownloadedBackup, WhatIsNoArchiveEndsItAndStaysInTempbck) {
    writeFile(downloadedArchivePath(base(), u"N"_s), R"({"error_summary": "path/not_found/."})");
    EXPECT_THROW(takeDownloadedBackup(base(), u"N"_s), Error);
    EXPECT_TRUE(QFileInfo(downloadedArchivePath(base(), u"N"_s)).isFile());
}

// The local pair gives way only to a whole one: a download without the archive or the sidecar
// (a folder in its place counts as none) changes nothing in the backup folder.
TEST_F(DownloadedBackup, AFolderWithoutBothFilesLeavesTheLocalPairAlone) {
    const struct {
        const char* what;
        std::vector<kestrova::testing::RawEntry> entries;
    } cases[] = {
        {"no sidecar", {{"N/", "", 0}, {"N/N.zip", "new archive"}}},
        {"no archive", {{"N/N.zip.ini", "new sidecar"}}},
        {"an empty folder", {{"N/", "", 0}}},
        {"a folder named like the sidecar", {{"N/N.zip", "new archive"}, {"N/N.zip.ini/", "", 0}}},
        {"both in another folder", {{"M/N.zip", "new archive"}, {"M/N.zip.ini", "new"}}},
    };
    for (const auto& c : cases) {
        writeFile(at(u"backup/N.zip"_s), "local archive");
        writeFile(at(u"backup/N.zip.ini"_s), "local sidecar");
        writeFile(downloadedArchivePath(base(), u"N"_s), rawZip(c.entries));
        SCOPED_TRACE(c.what);
        std::optional<QString> taken = u"not run"_s;
        EXPECT_NO_THROW(taken = takeDownloadedBackup(base(), u"N"_s));
        EXPECT_EQ(taken, std::nullopt);
        EXPECT_EQ(readFile(at(u"backup/N.zip"_s)), "local archive");
        EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)), "local sidecar");
        QDir(at(u"tempbck"_s)).removeRecursively();
    }
}

// The folder archive is unpacked beside itself: an entry of its own name would empty it before it
// is read to its end. Names Windows reads as devices or streams are skipped here too.
TEST_F(DownloadedBackup, NeverWritesTheFolderArchiveItReads) {
    writeFile(downloadedArchivePath(base(), u"N"_s),
              rawZip({{"N.zip", "would replace the folder archive"},
                      {"n.ZIP", "the same in another case"},
                      {"N/CON", "a device on Windows"},
                      {"N/N.zip:flux", "a stream on Windows"},
                      {"N/N.zip", "the archive"},
                      {"N/N.zip.ini", "the sidecar"}}));
    EXPECT_EQ(takeDownloadedBackup(base(), u"N"_s), at(u"backup/N"_s));
    EXPECT_EQ(readFile(at(u"backup/N.zip"_s)), "the archive");
    EXPECT_EQ(readFile(at(u"backup/N.zip.ini"_s)), "the sidecar");
    EXPECT_FALSE(QFileInfo::exists(at(u"tempbck"_s)));
}
