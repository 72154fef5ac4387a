#include "kestrova/cloud/OnlineBackup.h"

#include "kestrova/cloud/JsonText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::FolderListing;
using kestrova::cloud::jsonText;
using kestrova::cloud::surplusFolders;

namespace {

// A listing of these folders, in this order, and of as many more entries (files) as given.
FolderListing listing(const QStringList& folders, qsizetype files = 0) {
    FolderListing result;
    for (const QString& name : folders)
        result.folders.append({jsonText(name), name});
    result.entryCount = folders.size() + files;
    return result;
}

} // namespace

TEST(Retention, DeletesOneMoreThanTheSurplusOfListedEntries) {
    const QStringList five{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
    const struct {
        const char* what;
        FolderListing listing;
        int limit;
        QStringList deleted;
    } cases[] = {
        {"fewer than the limit", listing({u"A"_s, u"B"_s}), 5, {}},
        {"as many as the limit", listing(five), 5, {}},
        {"one more than the limit", listing(five + QStringList{u"F"_s}), 5, {u"/A"_s, u"/B"_s}},
        {"three more than the limit", listing(five), 2, {u"/A"_s, u"/B"_s, u"/C"_s, u"/D"_s}},
        {"two of one", listing({u"A"_s, u"B"_s}), 1, {u"/A"_s, u"/B"_s}},
        {"files count: two folders and a file, limit two",
         listing({u"A"_s, u"B"_s}, 1),
         2,
         {u"/A"_s, u"/B"_s}},
        {"more positions than folders", listing({u"A"_s}, 4), 2, {u"/A"_s}},
        {"a limit of zero", listing({u"A"_s, u"B"_s}), 0, {u"/A"_s, u"/B"_s}},
        {"nothing listed, a limit below zero", listing({}), -1, {}},
        {"only files listed", listing({}, 3), 1, {}},
        {"the smallest limit", listing({u"A"_s}), std::numeric_limits<int>::min(), {u"/A"_s}},
        {"the exact name, never the shown text",
         listing({u"dit \"oui\""_s, u"b"_s}),
         1,
         {u"/dit \"oui\""_s, u"/b"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(surplusFolders(c.listing, c.limit), c.deleted) << c.what;
}

TEST(OnlineArchiveSize, AnArchiveOfFourGibibytesOrMoreCannotGoOnline) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"MvBcK.zip"_s);
    const struct {
        qint64 size;
        bool fits;
    } cases[] = {
        {0, true},
        {kestrova::cloud::OnlineArchiveLimit - 1, true},
        {kestrova::cloud::OnlineArchiveLimit, false},
        {kestrova::cloud::OnlineArchiveLimit + 1, false},
    };
    for (const auto& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(c.size)); // sparse: nothing is written
        file.close();
        EXPECT_EQ(kestrova::cloud::fitsOnline(path), c.fits) << c.size;
    }
    EXPECT_EQ(kestrova::cloud::OnlineArchiveLimit, 4294967296);
}
