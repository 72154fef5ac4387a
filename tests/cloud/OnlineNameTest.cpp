/*
 * Checks that the online name is the last path component, after either kind of slash, with each
 * ".zip" cut out wherever it stands: "x.zipper.zip" loses two and gives "xper", while
 * "/b.zip/plain" keeps nothing of its folder.
 */
#include "kestrova/cloud/OnlineName.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::onlineName;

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
