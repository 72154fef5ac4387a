// The window during online work: the share of a slow upload in lbl3, input that starts nothing,
// a close that waits for the end of the work.
#include "OnlineFixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::OnlineTest;
using kestrova::testing::randomBytes;
using kestrova::testing::writeFile;

namespace {

class OnlineLiveTest : public OnlineTest {
protected:
    void SetUp() override { makeDataTree(); }
};

} // namespace

TEST_F(OnlineLiveTest, ASlowUploadShowsItsShareAndTheTextComesBackAtTheEnd) {
    // More than the connection's buffers hold, so the share grows as the service reads.
    constexpr qint64 Size = 8 * 1024 * 1024;
    writeFile(at(u"Transfert/scan.bin"_s), randomBytes(Size));
    openOnline(u"5"_s);
    m_service.trickleNext(Size / 2, u"files/upload"_s);

    QStringList texts;
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (texts.isEmpty() || texts.last() != lbl3())
            texts.append(lbl3());
    });
    sampler.start();
    backupOnline();
    sampler.stop();

    const QRegularExpression share(
        u"^Veuillez patienter, la sauvegarde est en cours \\.\\.\\. (\\d+) %$"_s);
    QList<int> shares;
    for (const QString& text : std::as_const(texts)) {
        const QRegularExpressionMatch match = share.match(text);
        if (match.hasMatch())
            shares.append(match.captured(1).toInt());
    }
    EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](int p) { return p > 0 && p < 100; }))
        << texts.join(u" | "_s).toStdString();
    EXPECT_EQ(lbl3(), u"Sauvegarde terminée"_s);
    EXPECT_EQ(status(), "1");
}

// The local panel's buttons stay enabled during online work; they must not start or change
// anything under it.
TEST_F(OnlineLiveTest, ClicksDuringTheOnlineBackupStartNothing) {
    openOnline(u"5"_s);
    const QString before = control<QLabel>(u"lbl2"_s)->text();
    bool ran = false;
    QTimer::singleShot(0, &window(), [&] {
        ran = true;
        click(u"img2"_s);
        for (const QString& button : {u"btn2"_s, u"btn3"_s, u"btn4"_s, u"img1"_s, u"Connect"_s})
            click(button);
    });
    backupOnline();

    ASSERT_TRUE(ran);
    EXPECT_EQ(control<QLabel>(u"lbl2"_s)->text(), before);
    EXPECT_EQ(lbl3(), u"Sauvegarde terminée"_s);
    EXPECT_EQ(status(), "1");
    EXPECT_EQ(onlineRoot(), QStringList{newOnlineName()});
}

// A close while the archive is made waits for it, as any local work; then nothing goes online and
// the window closes.
TEST_F(OnlineLiveTest, ClosingWhileTheArchiveIsMadeClosesOnceItIsMadeAndSendsNothing) {
    openOnline(u"5"_s);
    const QString name = newOnlineName();
    const CloseDuringWork seen = closeDuringWork(u"lbl3"_s, [&] { backupOnline(); });

    EXPECT_FALSE(seen.closedAtOnce);
    EXPECT_EQ(seen.statusAfterClose, "0");
    EXPECT_EQ(seen.statusTexts, QStringList{closingNotice()});
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status(), "0");
    EXPECT_TRUE(onlineRoot().isEmpty());
    EXPECT_TRUE(m_service.requests().isEmpty());
    EXPECT_TRUE(QFileInfo(at(u"backup/"_s + name + u".zip"_s)).isFile());
}

// A close during an upload that the service holds for a minute ends it within seconds: the
// transfer is aborted, the folder of the half backup deleted, code 0 appended and the window
// closed, with no box shown.
TEST_F(OnlineLiveTest, ClosingDuringAnUploadStopsItWithinSeconds) {
    openOnline(u"5"_s);
    m_service.stallNext(60, u"files/upload"_s);
    const CloseDuringWork seen = closeDuringWorkWhen(
        u"lbl3"_s, [&] { backupOnline(); }, [&] { return lbl3().endsWith(u" %"_s); });

    ASSERT_TRUE(seen.asked);
    EXPECT_LT(seen.closeToEnd, std::chrono::seconds(5));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status(), "0");
    EXPECT_TRUE(onlineRoot().isEmpty());
    EXPECT_TRUE(takeBoxes().empty());
}

// A close during a listing that drips a byte at a time ends it within seconds.
TEST_F(OnlineLiveTest, ClosingDuringADrippingListingStopsItWithinSeconds) {
    makeOnlineFolders({u"MvBcK 1"_s});
    openOnline(u"5"_s);
    click(u"btn7"_s);
    m_service.dripNext(1, 0.5, u"files/list_folder"_s);
    const CloseDuringWork seen = closeDuringWork(u"lbl3"_s, [&] { click(u"Connect"_s); });

    ASSERT_TRUE(seen.asked);
    EXPECT_LT(seen.closeToEnd, std::chrono::seconds(5));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(status(), "0");
    EXPECT_TRUE(lst1Items().isEmpty());
    EXPECT_TRUE(takeBoxes().empty());
}
