// A folder of the base folder that an extraction makes stands under its name only once its files
// are written; what another program puts at that name meanwhile gets them item by item, and what
// cannot go there is said, by its name in the data tree.
#include "kestrova/archive/ZipReader.h"
#include "kestrova/platform/Error.h"

#include "SystemFiles.h"
#include "TestFiles.h"
#include "ZipMakers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::SkippedEntry;
using kestrova::archive::TZipHeader;
using kestrova::archive::ZipReader;
using kestrova::testing::rawZip;
using kestrova::testing::readFile;
using kestrova::testing::treeOf;
using kestrova::testing::writeFile;

namespace {

class StagedFoldersTest : public ::testing::Test {
protected:
    QString base() const { return m_dir.filePath(u"base"_s); }
    QString archive() const { return m_dir.filePath(u"a.zip"_s); }

    // Extracts the archive into base, listing base at each progress event; meanwhile runs at the
    // first one.
    std::vector<SkippedEntry> extract(const std::function<void()>& meanwhile = {}) {
        QDir().mkpath(base());
        ZipReader reader(archive());
        return reader.extractAll(base(), [&](const QString&, const TZipHeader&, qint64) {
            if (m_listings.empty() && meanwhile)
                meanwhile();
            m_listings.push_back(QDir(base()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
        });
    }

    QTemporaryDir m_dir;
    std::vector<QStringList> m_listings;
};

const std::vector<kestrova::testing::RawEntry> Tree{
    {.name = "Patients/P1/a.txt", .data = "a"}, {.name = "Patients/P2/", .data = {}},
    {.name = "patients/P2/b.txt", .data = "b"}, {.name = "Logs/l.txt", .data = "l"},
    {.name = "index.inf", .data = "i"},
};

} // namespace

TEST_F(StagedFoldersTest, ANewFolderTakesItsNameOnceItsFilesAreWritten) {
    writeFile(base() + u"/Logs/old.txt"_s, "old"); // there already: written into as it is
    writeFile(archive(), rawZip(Tree));
    EXPECT_TRUE(extract().empty());
    ASSERT_FALSE(m_listings.empty());
    bool stagedSeen = false;
    for (const QStringList& listing : m_listings) {
        EXPECT_FALSE(listing.contains(u"Patients"_s)) << listing.join(u", "_s).toStdString();
        stagedSeen = stagedSeen || !listing.filter(u"~restauration-dossier-"_s).isEmpty();
    }
    EXPECT_TRUE(stagedSeen);
    EXPECT_EQ(treeOf(base()),
              (QStringList{u"Logs"_s, u"Logs/l.txt"_s, u"Logs/old.txt"_s, u"Patients"_s,
                           u"Patients/P1"_s, u"Patients/P1/a.txt"_s, u"Patients/P2"_s,
                           u"Patients/P2/b.txt"_s, u"index.inf"_s}));
    EXPECT_EQ(readFile(base() + u"/Patients/P1/a.txt"_s), "a");
    EXPECT_EQ(readFile(base() + u"/Patients/P2/b.txt"_s), "b");
}

// The files written before a damaged entry stay, as they do in a folder that was there; the
// damaged one is nowhere.
TEST_F(StagedFoldersTest, AFailedExtractionStillPutsWhatWasWrittenInPlace) {
    writeFile(archive(), rawZip({{.name = "Patients/a.txt", .data = "a"},
                                 {.name = "Patients/b.txt", .data = "b", .crc = 1}}));
    EXPECT_THROW(extract(), kestrova::platform::Error);
    EXPECT_EQ(treeOf(base()), (QStringList{u"Patients"_s, u"Patients/a.txt"_s}));
    EXPECT_EQ(readFile(base() + u"/Patients/a.txt"_s), "a");
}

// A file that cannot be made in a staged folder is said by its name in the data tree.
TEST_F(StagedFoldersTest, AFileThatCannotBeMadeIsSaidByItsOwnName) {
    writeFile(archive(), rawZip({{.name = "Patients/x/", .data = {}},
                                 {.name = "Patients/x", .data = "x"},
                                 {.name = "Patients/y", .data = "y"}}));
    const std::vector<SkippedEntry> skipped = extract();
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].name, u"Patients/x"_s);
    EXPECT_EQ(treeOf(base()), (QStringList{u"Patients"_s, u"Patients/x"_s, u"Patients/y"_s}));
}

struct MeanwhileCase {
    const char* label;
    std::function<void(const QString& base)> make; // at the folder's name, while it is staged
    QStringList skipped;                           // by name in the data tree
    QString reason;                                // the start of each one's reason
    QStringList tree;                              // the data folder after the extraction
    bool link = false;                             // makes a symbolic link
};

class MeanwhileTest : public StagedFoldersTest,
                      public ::testing::WithParamInterface<MeanwhileCase> {};

TEST_P(MeanwhileTest, WhatStandsAtTheNameGetsTheFilesItemByItem) {
    if (GetParam().link && !kestrova::testing::symbolicLinksWork())
        GTEST_SKIP() << kestrova::testing::NoSymbolicLinks;
    writeFile(archive(), rawZip(Tree));
    std::vector<SkippedEntry> skipped = extract([&] { GetParam().make(base()); });
    QStringList names;
    for (const SkippedEntry& entry : skipped) {
        names.append(entry.name);
        EXPECT_TRUE(entry.reason.startsWith(GetParam().reason)) << entry.reason.toStdString();
    }
    names.sort();
    EXPECT_EQ(names, GetParam().skipped);
    const QStringList tree = treeOf(base());
    EXPECT_EQ(tree.filter(u"~"_s), QStringList()) << "nothing left staged";
    EXPECT_EQ(tree.filter(QRegularExpression(u"^Patients"_s)), GetParam().tree);
    // What came through came whole, over what stood there.
    for (const auto& [name, data] : {std::pair{u"/Patients/P1/a.txt"_s, QByteArray("a")},
                                     std::pair{u"/Patients/P2/b.txt"_s, QByteArray("b")}}) {
        if (QFileInfo(base() + name).isFile()) {
            EXPECT_EQ(readFile(base() + name), data) << name.toStdString();
        }
    }
    EXPECT_EQ(readFile(base() + u"/Logs/l.txt"_s), "l");
    EXPECT_EQ(treeOf(m_dir.filePath(u"outside"_s)), QStringList()) << "nothing through a link";
}

std::vector<MeanwhileCase> meanwhileCases() {
    const QString moveFailed = u"Impossible de déplacer"_s;
    const QStringList both{u"Patients/P1/a.txt"_s, u"Patients/P2/b.txt"_s};
    return {
        {"AFolderWithFilesOfItsOwn",
         [](const QString& base) {
             writeFile(base + u"/Patients/own.txt"_s, "own");
             writeFile(base + u"/Patients/P1/a.txt"_s, "replaced by the archive's");
         },
         {},
         {},
         {u"Patients"_s, u"Patients/P1"_s, u"Patients/P1/a.txt"_s, u"Patients/P2"_s,
          u"Patients/P2/b.txt"_s, u"Patients/own.txt"_s}},
        {"AFileInTheWay",
         [](const QString& base) { writeFile(base + u"/Patients"_s, "a file"); },
         both,
         moveFailed,
         {u"Patients"_s}},
        {"AFolderInTheWayOfAFile",
         [](const QString& base) { QDir().mkpath(base + u"/Patients/P1/a.txt/inside"_s); },
         {u"Patients/P1/a.txt"_s},
         moveFailed,
         {u"Patients"_s, u"Patients/P1"_s, u"Patients/P1/a.txt"_s, u"Patients/P1/a.txt/inside"_s,
          u"Patients/P2"_s, u"Patients/P2/b.txt"_s}},
        {"ALinkToAFolderOutside",
         [](const QString& base) {
             QDir().mkpath(base + u"/../outside"_s);
             ASSERT_TRUE(kestrova::testing::makeSymbolicLink(base + u"/../outside"_s,
                                                             base + u"/Patients"_s));
         },
         // The entries read after it are refused as the link is met on their way.
         {u"Patients/P1/a.txt"_s, u"Patients/P2"_s, u"patients/P2/b.txt"_s},
         u"lien symbolique"_s,
         {u"Patients"_s},
         true},
    };
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, MeanwhileTest, ::testing::ValuesIn(meanwhileCases()),
                         [](const auto& info) { return std::string(info.param.label); });
