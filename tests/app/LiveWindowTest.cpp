// The window during a local backup: its event loop keeps running, the wheel follows the bytes
// compressed, input starts nothing and a close waits for the end of the work.
#include "WindowFixture.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/archive/Checksum.h"
#include "kestrova/controls/ProgressWheel.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::randomBytes;
using kestrova::testing::readFile;
using kestrova::testing::WindowTest;
using kestrova::testing::writeFile;

namespace {

const QString Proposed = u"backup/MvBcK 12-11-2018 20-59-00.zip"_s;

class LiveWindowTest : public WindowTest {
protected:
    void SetUp() override {
        makeDataTree();
        openWindow();
        click(u"btn2"_s);
    }

    int wheel() const {
        return control<kestrova::controls::TProgressWheel>(u"prgw1"_s)->position();
    }
    QString lbl2() const { return control<QLabel>(u"lbl2"_s)->text(); }
};

} // namespace

TEST_F(LiveWindowTest, TheWheelFollowsTheBytesCompressedWhileTheEventLoopRuns) {
    // Text that takes the compression a while: several blocks of it.
    writeFile(at(u"Mvmtn/long.txt"_s), randomBytes(12 * 1024 * 1024).toBase64());
    std::vector<int> positions;
    QStringList texts;
    int turns = 0;
    // A timer of no delay runs at every turn of the window's event loop.
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        ++turns;
        if (positions.empty() || positions.back() != wheel())
            positions.push_back(wheel());
        if (texts.isEmpty() || texts.last() != lbl2())
            texts.append(lbl2());
    });
    sampler.start();
    click(u"btn4"_s);
    sampler.stop();

    EXPECT_GT(turns, 10);
    // Never back, whatever came in between: the steps' own positions (9, 16, 91, 95) and the
    // share of the compression from 16 on.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()))
        << ::testing::PrintToString(positions);
    const auto between =
        std::count_if(positions.begin(), positions.end(), [](int p) { return p > 16 && p < 91; });
    EXPECT_GE(between, 2) << ::testing::PrintToString(positions);
    EXPECT_EQ(texts.first(), u"Sauvegarde en cours ..."_s);
    EXPECT_EQ(wheel(), 100);
    EXPECT_EQ(lbl2(), u"Sauvegarde terminée"_s);
    EXPECT_EQ(status(), "1");
}

TEST_F(LiveWindowTest, ClicksDuringTheBackupStartNothing) {
    bool ran = false;
    QTimer::singleShot(0, &window(), [&] {
        ran = true;
        for (const QString& button : {u"btn4"_s, u"btn3"_s, u"btn2"_s, u"btn1"_s})
            click(button);
    });
    click(u"btn4"_s);

    ASSERT_TRUE(ran);
    EXPECT_EQ(status(), "1"); // one backup, nothing else
    EXPECT_EQ(lbl2(), u"Sauvegarde terminée"_s);
    EXPECT_EQ(QString::fromUtf8(readFile(at(Proposed) + u".ini"_s)),
              kestrova::archive::maskchars(kestrova::archive::md5Hex(at(Proposed))));
}

// The close is told at once and the work goes on, the wheel with it, until the window closes.
TEST_F(LiveWindowTest, ClosingDuringTheBackupWritesZeroAtOnceAndClosesWhenItEnds) {
    writeFile(at(u"Mvmtn/long.txt"_s), randomBytes(12 * 1024 * 1024).toBase64());
    const CloseDuringWork seen = closeDuringWork(u"lbl2"_s, [&] { click(u"btn4"_s); });

    EXPECT_FALSE(seen.closedAtOnce);
    EXPECT_EQ(seen.statusAfterClose, "0");
    EXPECT_EQ(seen.statusTexts, QStringList{closingNotice()});
    EXPECT_GE(seen.wheel.size(), 2u) << ::testing::PrintToString(seen.wheel);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status(), "01"); // the backup's code after the 0, as a restore's
    EXPECT_EQ(QString::fromUtf8(readFile(at(Proposed) + u".ini"_s)),
              kestrova::archive::maskchars(kestrova::archive::md5Hex(at(Proposed))));
}
