/*
 * Checks the way from an archive's online path to a local one: onlineName cuts the path down to a
 * bare name, isUsableOnlineName decides whether such a name may stand as one local file or folder,
 * and localPathOf joins it to a folder or throws.
 */
#include "kestrova/cloud/OnlineName.h"

#include "kestrova/platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::isUsableOnlineName;
using kestrova::cloud::localPathOf;
using kestrova::cloud::onlineName;

// Both slashes separate folders, and ".zip" goes wherever it stands in the last part:
// "x.zipper.zip" loses it twice and leaves "xper".
TEST(OnlineName, FileNameWithEveryZipRemovedIgnoringCase) {
    const struct {
        QString ozipname;
        QString name;
    } cases[] = {
        {u"/base/backup/MvBcK 01-02-2024 10-00-00.zip"_s, u"MvBcK 01-02-2024 10-00-00"_s},
        {u"C:\\Mirovel\\backup\\MvBcK 1.ZIP"_s, u"MvBcK 1"_s},
        {u"/b/a.zip.Zip"_s, u"a"_s},
        {u"/b/x.zipper.zip"_s, u"xper"_s},
        {u"/b.zip/plain"_s, u"plain"_s},
        {u"bare.zip"_s, u"bare"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onlineName(c.ozipname), c.name) << c.ozipname.toStdString();
}

// A name the service gives becomes a file or folder of ours only when it is one plain part.
TEST(OnlineName, OnlyOnePlainPartIsUsableAsALocalName) {
    // Device names are refused in any case and with an extension, as "nul.zip" shows, but not as
    // the start of a longer word: "COM10" and "CONSOLE" pass.
    const struct {
        QString name;
        bool usable;
    } cases[] = {
        {u"MvBcK 01-02-2024 10-00-00"_s, true},
        {u"Été \"2024\""_s, true},
        {u"..a"_s, true},
        {u"..\\..\\..\\x\\target"_s, false},
        {u"a\\b"_s, false},
        {u"a/b"_s, false},
        {u"C:x"_s, false},
        {u"a\tb"_s, false},
        {u"a\nb"_s, false},
        {u"a\u007Fb"_s, true},
        {u"."_s, false},
        {u".."_s, false},
        {QString(), false},
        {u"CON"_s, false},
        {u"nul.zip"_s, false},
        {u"Com1"_s, false},
        {u"LPT9.txt"_s, false},
        {u"COM10"_s, true},
        {u"CONSOLE"_s, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUsableOnlineName(c.name), c.usable) << c.name.toStdString();
}

// Every local path made from a service's name is checked to stay one level inside its folder.
TEST(OnlineName, ALocalPathFromAServiceNameStaysInsideItsFolder) {
    const QTemporaryDir dir;
    const QString folder = dir.filePath(u"tempbck"_s);
    // Existing is made on disk so that asking for "existing" must give back the spelling found
    // there.
    QDir().mkpath(folder + u"/Existing"_s);
    EXPECT_EQ(localPathOf(folder, u"MvBcK 1"_s), folder + u"/MvBcK 1"_s);
    EXPECT_EQ(localPathOf(folder, u"existing"_s), folder + u"/Existing"_s);
    for (const QString& name : {u"..\\..\\x\\target"_s, u"../x"_s, u".."_s, u"a:b"_s, u"AUX"_s})
        EXPECT_THROW(localPathOf(folder, name), kestrova::platform::Error) << name.toStdString();
    // One of the refused names, "../x", would have landed here.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"x"_s)));
}
