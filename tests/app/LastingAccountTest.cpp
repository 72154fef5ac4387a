#include "OnlineFixture.h"
#include "ServiceTokens.h"

#include "kestrova/cloud/CloudAccount.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::OnlineTest;
using kestrova::testing::readFile;
using kestrova::testing::RecordedRequest;
using kestrova::testing::ServiceTokens;
using kestrova::testing::writeFile;

namespace {

const QString AppKey = u"k7x2p9q4w8e1r5t"_s;
const QString RefreshToken = u"rt.Granted-Once_2026"_s;
const QString Expired = u"Erreur, la connexion au compte en ligne a expiré : recréez le fichier "
                        u"mvcloud.lic"_s;
const QString Renewal = u"oauth2/token"_s;

// Kestrova's window with a cloud account file that holds a lasting connection.
class LastingAccountTest : public OnlineTest {
protected:
    ServiceTokens m_tokens{m_service};
    QList<RecordedRequest> m_sent; // every request, kept by routes()

    void openLasting(const QString& olimit) {
        m_tokens.addApp(AppKey, RefreshToken);
        // Line 1 holds an access token long gone; the service knows only the refresh token.
        writeFile(at(u"mvcloud.lic"_s), kestrova::cloud::formatCloudAccount(
                                            {u"sl.set-up-day"_s, olimit, AppKey, RefreshToken}));
        openWindow(m_service.settings());
    }

    // The routes asked for since the last call, in order ("oauth2/token", "files/upload", ...).
    QStringList routes() {
        QStringList list;
        for (const RecordedRequest& request : m_service.requests()) {
            m_sent << request;
            list << QString::fromLatin1(request.path).mid(1).remove(QRegularExpression(u"^2/"_s));
        }
        m_service.clearRequests();
        return list;
    }

    int refreshes() { return m_tokens.calls(u"refresh_token"_s); }

    // Nothing was deleted or uploaded, no code written, and the user can try again.
    void expectStoppedUntouched(const QStringList& root) {
        EXPECT_EQ(lbl3(), Expired);
        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(onlineRoot(), root);
        EXPECT_FALSE(statusExists());
        EXPECT_TRUE(control(u"Connect"_s)->isEnabled());
    }
};

} // namespace

TEST_F(LastingAccountTest, ATokenThatExpiresBetweenTheListingAndTheUploadsIsRenewedOnce) {
    openLasting(u"2"_s);
    makeAgedBackups({u"MvBcK 1"_s, u"MvBcK 2"_s, u"MvBcK 3"_s});
    m_tokens.expireAccessTokensAt(u"files/upload"_s);
    backupOnline();

    const QString name = newOnlineName();
    EXPECT_EQ(lbl3(), u"Sauvegarde terminée"_s);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(status(), "1");
    EXPECT_EQ(onlineRoot(), byName({u"MvBcK 3"_s, name}));
    const QString local = at(u"backup/"_s + name + u".zip"_s);
    EXPECT_EQ(readFile(online(name + u'/' + name + u".zip"_s)), readFile(local));
    EXPECT_EQ(readFile(online(name + u'/' + name + u".zip.ini"_s)), readFile(local + u".ini"_s));

    // The renewal before the first request, then one for the expiry, and the refused upload sent
    // once more; the deletions only after both files are stored.
    EXPECT_EQ(refreshes(), 2);
    EXPECT_EQ(
        routes(),
        (QStringList{Renewal, u"files/list_folder"_s, u"files/get_metadata"_s,
                     u"files/get_metadata"_s, u"files/get_metadata"_s, u"files/get_metadata"_s,
                     u"files/get_metadata"_s, u"files/get_metadata"_s, u"files/create_folder_v2"_s,
                     u"files/upload"_s, Renewal, u"files/upload"_s, u"files/upload"_s,
                     u"files/delete_v2"_s, u"files/delete_v2"_s}));
    EXPECT_EQ(m_sent[9].bodySize, QFileInfo(local).size());
    EXPECT_EQ(m_sent[11].bodySize, QFileInfo(local).size());

    // The access tokens lived in memory only: no file of the Mirovel folder holds one, nor the
    // refresh token, apart from the account file.
    QStringList secrets{RefreshToken};
    for (const RecordedRequest& request : std::as_const(m_sent)) {
        const QByteArray authorization = request.header("Authorization");
        if (!authorization.isEmpty())
            secrets << QString::fromLatin1(authorization.mid(7));
    }
    secrets.removeDuplicates();
    ASSERT_EQ(secrets.size(), 3); // the refresh token and two access tokens
    QDirIterator files(base(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (files.fileName() == u"mvcloud.lic"_s)
            continue;
        const QByteArray bytes = readFile(path);
        for (const QString& secret : std::as_const(secrets))
            EXPECT_FALSE(bytes.contains(secret.toLatin1())) << path.toStdString();
    }
}

TEST_F(LastingAccountTest, ARevokedConnectionStopsBothWorkflowsBeforeTheirFirstRequest) {
    openLasting(u"1"_s);
    makeOnlineFolders({u"A1"_s, u"A2"_s});
    m_tokens.revoke(RefreshToken);

    backupOnline();
    expectStoppedUntouched({u"A1"_s, u"A2"_s});
    EXPECT_EQ(routes(), QStringList{Renewal});

    click(u"btn7"_s);
    click(u"Connect"_s);
    expectStoppedUntouched({u"A1"_s, u"A2"_s});
    EXPECT_TRUE(lst1Items().isEmpty());
    EXPECT_FALSE(control(u"btn11"_s)->isEnabled());
    EXPECT_EQ(routes(), QStringList{Renewal});
}

TEST_F(LastingAccountTest, ARevocationFoundAtTheUploadsDeletesNothingAndShowsNoUploadError) {
    openLasting(u"1"_s);
    makeOnlineFolders({u"A1"_s, u"A2"_s});
    m_tokens.expireAccessTokensAt(u"files/upload"_s, true);
    backupOnline();

    // The new folder was made before the uploads; it stays empty, and every older one stays:
    // without a token nothing more can be sent, not even the folder's deletion.
    const QString name = newOnlineName();
    expectStoppedUntouched({u"A1"_s, u"A2"_s, name});
    EXPECT_TRUE(QDir(online(name)).isEmpty());
    EXPECT_EQ(routes(), (QStringList{Renewal, u"files/list_folder"_s, u"files/create_folder_v2"_s,
                                     u"files/upload"_s, Renewal}));
}

TEST_F(LastingAccountTest, ARevocationFoundAtTheDownloadRestoresNothing) {
    openLasting(u"5"_s);
    makeOnlineBackup(u"B1"_s);
    click(u"btn7"_s);
    click(u"Connect"_s);
    ASSERT_EQ(lst1Items(), QStringList{u"\"B1\""_s});
    changeTheDataTree();
    m_tokens.expireAccessTokensAt(u"files/download"_s, true);
    clickListItem(0);
    click(u"btn11"_s);

    EXPECT_EQ(lbl3(), Expired);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_FALSE(statusExists());
    EXPECT_EQ(readFile(at(u"Logs/after.log"_s)), "made after the backup");
    EXPECT_FALSE(QFileInfo::exists(at(u"index.inf"_s)));
    EXPECT_EQ(routes(),
              (QStringList{Renewal, u"files/list_folder"_s, u"files/download"_s, Renewal}));
}

TEST_F(LastingAccountTest, ATwoLineFileNeverAsksForARenewal) {
    openOnline(u"5"_s);
    m_tokens.expireAccessTokensAt(u"files/upload"_s);
    backupOnline();
    // The expired token is a refusal like any other, as it always was.
    EXPECT_EQ(lbl3(), u"Erreur, la sauvegarde en ligne a échoué"_s);
    EXPECT_EQ(refreshes(), 0);
    EXPECT_FALSE(routes().contains(Renewal));
}
