/*
 * Checks how the online account is kept as masked text lines, in the order token, limit,
 * application key, refresh token and encryption key, and how it reaches the program. The first
 * tests pass bytes in memory through parseCloudAccount and formatCloudAccount, often there and
 * back. The next ones let readCloudAccount find the file in a temporary folder. The last ones run
 * loadcloudaccount on a fixture that logs the calls to its view, because the order of those calls
 * against the change to the requests is part of what is checked.
 */
#include "kestrova/cloud/CloudAccount.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/platform/Error.h"

#include "SystemFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::cloud;
using kestrova::archive::maskchars;
using kestrova::testing::writeFile;

namespace {

const QString Token = u"sl.u.AbC-12_xyz.9"_s;

// Masks one value by itself. The tests add line ends after masking, so the separators stand
// unmasked in the file.
QByteArray masked(const QString& text) {
    return maskchars(text).toUtf8();
}

// Identity and Recipient are one key pair: tests parse this text and expect its recipient to read
// as Recipient, so the two can only change together. The upper case matters too, as the lower-case
// form is expected to be unreadable.
const QString Identity =
    u"AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0"_s;
const std::string Recipient = "age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef";

// Relies on the authorization being the first parameter of the request. Were another parameter put
// before it, the checks would compare the wrong value.
QString authorization(RestRequest& request) {
    return request.param(0).value;
}

} // namespace

// A missing line gives an empty value and not a failure, so even an empty file parses to an
// account, with an empty token and limit.
TEST(CloudAccount, LineEndsAndMissingLinesReadAlike) {
    const QByteArray token = masked(Token);
    const QByteArray five = masked(u"5"_s);
    // The values come back exactly as masked, apart from line ends and a leading byte-order mark:
    // no '\r' may stick to a token from a CRLF file, yet " tok " keeps both its spaces.
    const struct {
        const char* label;
        QByteArray bytes;
        QString token;
        QString olimit;
    } cases[] = {
        {"LF", token + '\n' + five + '\n', Token, u"5"_s},
        {"CRLF", token + "\r\n" + five + "\r\n", Token, u"5"_s},
        {"no final line end", token + "\r\n" + five, Token, u"5"_s},
        {"a third line alone", token + '\n' + five + '\n' + masked(u"more"_s) + '\n', Token,
         u"5"_s},
        {"token line only", token + "\r\n", Token, QString()},
        {"token without line end", token, Token, QString()},
        {"empty file", QByteArray(), QString(), QString()},
        {"spaces belong to the values", masked(u" tok "_s) + '\n' + masked(u"12 "_s), u" tok "_s,
         u"12 "_s},
        {"byte-order mark skipped", "\xEF\xBB\xBF" + token + '\n' + five, Token, u"5"_s},
    };
    for (const auto& c : cases) {
        const CloudAccount account = parseCloudAccount(c.bytes);
        EXPECT_EQ(account.token, c.token) << c.label;
        EXPECT_EQ(account.olimit, c.olimit) << c.label;
    }
}

// A connection is lasting only when both the application key and the refresh token are there.
// Either one alone is still read into its field, but lasting() stays false.
TEST(CloudAccount, LinesThreeAndFourHoldALastingConnection) {
    const QByteArray head = masked(Token) + '\n' + masked(u"5"_s) + '\n';
    const QByteArray key = masked(u"k7app"_s);
    const QByteArray refresh = masked(u"rt.Abc-9_x"_s);
    // Lines count by position, so an empty one is not skipped: in "empty application key" the
    // third line is empty and the refresh token is still found on the fourth.
    const struct {
        const char* label;
        QByteArray bytes;
        QString appKey;
        QString refreshToken;
        bool lasting;
    } cases[] = {
        {"LF", head + key + '\n' + refresh + '\n', u"k7app"_s, u"rt.Abc-9_x"_s, true},
        {"CRLF", head + key + "\r\n" + refresh + "\r\n", u"k7app"_s, u"rt.Abc-9_x"_s, true},
        {"no final line end", head + key + '\n' + refresh, u"k7app"_s, u"rt.Abc-9_x"_s, true},
        {"further lines ignored", head + key + '\n' + refresh + '\n' + masked(u"x"_s) + '\n',
         u"k7app"_s, u"rt.Abc-9_x"_s, true},
        {"two lines", head, {}, {}, false},
        {"no refresh token", head + key + '\n', u"k7app"_s, {}, false},
        {"empty application key", head + '\n' + refresh + '\n', {}, u"rt.Abc-9_x"_s, false},
    };
    for (const auto& c : cases) {
        const CloudAccount account = parseCloudAccount(c.bytes);
        EXPECT_EQ(account.token, Token) << c.label;
        EXPECT_EQ(account.olimit, u"5"_s) << c.label;
        EXPECT_EQ(account.appKey, c.appKey) << c.label;
        EXPECT_EQ(account.refreshToken, c.refreshToken) << c.label;
        EXPECT_EQ(account.lasting(), c.lasting) << c.label;
    }
}

TEST(CloudAccount, ALastingConnectionIsWrittenInFourMaskedLines) {
    const CloudAccount account{Token, u"5"_s, u"k7app"_s, u"rt.Abc-9_x"_s};
    const QByteArray bytes = formatCloudAccount(account);
    EXPECT_EQ(bytes, masked(Token) + '\n' + masked(u"5"_s) + '\n' + masked(u"k7app"_s) + '\n' +
                         masked(u"rt.Abc-9_x"_s) + '\n');
    // The comparison above builds its expectation with the same mask, so this check is the one
    // that shows the value does not stand in the file as plain text.
    EXPECT_FALSE(bytes.contains("rt.Abc-9_x"));
    const CloudAccount back = parseCloudAccount(bytes);
    EXPECT_EQ(back.appKey, account.appKey);
    EXPECT_EQ(back.refreshToken, account.refreshToken);
    // Half a connection is no connection: the file keeps its two lines.
    EXPECT_EQ(formatCloudAccount({Token, u"5"_s, u"k7app"_s, {}}).count('\n'), 2);
}

// A fifth line that is present but is not an exact identity gives Unreadable, not None, so a
// damaged key is not mistaken for an account without encryption. The other four values are read as
// usual in either case.
TEST(CloudAccount, TheFifthLineHoldsTheEncryptionKey) {
    const QByteArray two = masked(Token) + '\n' + masked(u"5"_s) + '\n';
    const QByteArray four = two + masked(u"k7app"_s) + '\n' + masked(u"rt.Abc-9_x"_s) + '\n';
    const QByteArray key = masked(Identity);
    QString changed = Identity;
    // Swaps one character for another that the key's alphabet also has, and picks P where Q
    // already stands so that the text really changes. Length and alphabet stay valid, which leaves
    // only the checksum to fail.
    changed[40] = changed[40] == u'Q' ? u'P' : u'Q';
    using State = AccountKey::State;
    const struct {
        const char* label;
        QByteArray bytes;
        State state;
        bool lasting;
    } cases[] = {
        {"two lines", two, State::None, false},
        {"four lines", four, State::None, true},
        {"lines 3 and 4 empty", two + "\n\n" + key + '\n', State::Identity, false},
        {"with a lasting connection", four + key + '\n', State::Identity, true},
        {"CRLF, no final line end", two + "\r\n\r\n" + key, State::Identity, false},
        {"a sixth line ignored", four + key + '\n' + masked(u"x"_s) + '\n', State::Identity, true},
        {"empty fifth line", four + '\n', State::None, true},
        {"not masked", two + "\n\n" + Identity.toUtf8() + '\n', State::Unreadable, false},
        {"checksum broken", two + "\n\n" + masked(changed) + '\n', State::Unreadable, false},
        {"lower case", two + "\n\n" + masked(Identity.toLower()) + '\n', State::Unreadable, false},
        {"trailing space", two + "\n\n" + masked(Identity + u' ') + '\n', State::Unreadable, false},
        {"a recipient", two + "\n\n" + masked(QString::fromStdString(Recipient)) + '\n',
         State::Unreadable, false},
        {"a long line", two + "\n\n" + masked(Identity.repeated(3)) + '\n', State::Unreadable,
         false},
    };
    for (const auto& c : cases) {
        const CloudAccount account = parseCloudAccount(c.bytes);
        EXPECT_EQ(account.token, Token) << c.label;
        EXPECT_EQ(account.olimit, u"5"_s) << c.label;
        EXPECT_EQ(account.lasting(), c.lasting) << c.label;
        EXPECT_EQ(account.key.state(), c.state) << c.label;
        EXPECT_EQ(account.key.encrypts(), c.state == State::Identity) << c.label;
        // The identity is asked for only when the key encrypts; the other two states have none to
        // compare.
        if (account.key.encrypts()) {
            EXPECT_EQ(account.key.identity().recipient().text(), Recipient) << c.label;
        }
        // requireReadable() is what stops work on an unreadable key. It passes for None as well as
        // for Identity, since having no key is a valid choice.
        if (c.state == State::Unreadable) {
            try {
                account.key.requireReadable();
                ADD_FAILURE() << c.label << ": an unreadable key let the work go on";
            } catch (const kestrova::platform::Error& error) {
                EXPECT_EQ(error.message(), UnreadableKeyText) << c.label;
                // The message may be shown or logged, so it must not carry key text.
                EXPECT_FALSE(error.message().contains(u"AGE-SECRET"_s)) << c.label;
            }
        } else {
            EXPECT_NO_THROW(account.key.requireReadable()) << c.label;
        }
    }
}

TEST(CloudAccount, AKeyIsWrittenMaskedOnTheFifthLine) {
    const auto identity = kestrova::crypto::AgeIdentity::parse(Identity.toStdString());
    // Stops the test here if the identity did not parse, as it is dereferenced below.
    ASSERT_TRUE(identity);
    const QByteArray withKey = formatCloudAccount({Token, u"5"_s, {}, {}, AccountKey(*identity)});
    EXPECT_EQ(withKey, masked(Token) + '\n' + masked(u"5"_s) + "\n\n\n" + masked(Identity) + '\n');
    EXPECT_FALSE(withKey.contains("AGE-SECRET"));
    const CloudAccount back = parseCloudAccount(withKey);
    ASSERT_TRUE(back.key.encrypts());
    EXPECT_EQ(back.key.identity().recipient().text(), Recipient);
    EXPECT_FALSE(back.lasting());

    const QByteArray lasting =
        formatCloudAccount({Token, u"5"_s, u"k7app"_s, u"rt.x"_s, AccountKey(*identity)});
    EXPECT_EQ(lasting.count('\n'), 5);
    const CloudAccount lastingBack = parseCloudAccount(lasting);
    EXPECT_TRUE(lastingBack.lasting());
    EXPECT_TRUE(lastingBack.key.encrypts());
}

// With neither a connection nor a key no empty lines are added: two values give exactly two line
// feeds, the last one ending the file.
TEST(CloudAccount, FormatIsMaskedUtf8WithLineFeeds) {
    const QByteArray bytes = formatCloudAccount({Token, u"5"_s});
    EXPECT_FALSE(bytes.contains(Token.toUtf8()));
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_EQ(bytes.count('\n'), 2);
    EXPECT_TRUE(bytes.endsWith('\n'));
    EXPECT_EQ(bytes, masked(Token) + '\n' + masked(u"5"_s) + '\n');
    const CloudAccount back = parseCloudAccount(bytes);
    EXPECT_EQ(back.token, Token);
    EXPECT_EQ(back.olimit, u"5"_s);
}

// The file is stored as MvCloud.LIC while other tests use mvcloud.lic, so the lookup must not
// depend on letter case even where the file system does.
TEST(CloudAccount, ReadsTheFileOfTheBaseFolderIgnoringLetterCase) {
    QTemporaryDir base;
    writeFile(base.filePath(u"MvCloud.LIC"_s), formatCloudAccount({Token, u"3"_s}));
    const auto account = readCloudAccount(base.path());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->token, Token);
    EXPECT_EQ(account->olimit, u"3"_s);
}

// Both cases return no account without raising, unlike a file that exists but cannot be opened.
TEST(CloudAccount, NoFileAndAFolderOfThatNameAreBothNoAccount) {
    QTemporaryDir base;
    EXPECT_FALSE(readCloudAccount(base.path()));
    QDir(base.path()).mkdir(u"mvcloud.lic"_s);
    EXPECT_FALSE(readCloudAccount(base.path()));
}

TEST(CloudAccount, AFileThatCannotBeReadRaisesWithoutItsContent) {
    QTemporaryDir base;
    const kestrova::testing::UnopenableFile unreadable(base.filePath(u"mvcloud.lic"_s));
    // Without this check, a file that could still be opened would make the test fail for a
    // misleading reason.
    ASSERT_TRUE(unreadable.made());
    try {
        readCloudAccount(base.path());
        FAIL() << "no error";
    } catch (const kestrova::platform::Error& error) {
        EXPECT_TRUE(error.message().contains(u"mvcloud.lic"_s)) << error.what();
    }
}

// Gives each test its own folder, requests and limit, and a view whose three callbacks append to
// m_calls, so one list comparison checks which calls came and in what order.
class LoadCloudAccount : public testing::Test {
protected:
    QTemporaryDir m_base;
    CloudRequests m_requests;
    QString m_olimit;
    QStringList m_calls;
    // The show entry includes the authorization of the first request at that moment: "show Bearer
    // " with nothing after it proves that the token was not yet set.
    CloudAccountView m_view{[this] { m_calls << u"hide"_s; },
                            [this] {
                                // The panel is shown before the token goes into the requests.
                                m_calls << u"show "_s + authorization(m_requests.rstrqst1());
                            },
                            [this](const AccountKey& key) {
                                // Logs the state as a number, so the expected strings depend on
                                // the order of the enumeration: 0 is None, 1 Identity and 2
                                // Unreadable.
                                m_calls << u"key %1"_s.arg(int(key.state()));
                            }};

    // Requests without a token hold the bare "Bearer " prefix, not an empty value.
    void expectNoToken() {
        for (RestRequest* request :
             {&m_requests.rstrqst1(), &m_requests.rstrqst2(), &m_requests.rstrqst3()})
            EXPECT_EQ(authorization(*request), u"Bearer "_s);
    }
};

TEST_F(LoadCloudAccount, PresentFileShowsTheOnlinePanelAndAuthorisesTheThreeRequests) {
    writeFile(m_base.filePath(u"mvcloud.lic"_s), formatCloudAccount({Token, u"5"_s}));
    loadcloudaccount(m_base.path(), m_requests, m_olimit, m_view);
    // The key is reported even when the file has none, as state 0, and before the panel is shown.
    EXPECT_EQ(m_calls, (QStringList{u"key 0"_s, u"show Bearer "_s}));
    EXPECT_EQ(m_olimit, u"5"_s);
    for (RestRequest* request :
         {&m_requests.rstrqst1(), &m_requests.rstrqst2(), &m_requests.rstrqst3()})
        EXPECT_EQ(authorization(*request), u"Bearer "_s + Token);
}

TEST_F(LoadCloudAccount, TokenLineOnlyStillOpensTheOnlinePanelWithAnEmptyLimit) {
    writeFile(m_base.filePath(u"mvcloud.lic"_s), masked(Token) + "\r\n");
    loadcloudaccount(m_base.path(), m_requests, m_olimit, m_view);
    EXPECT_EQ(m_calls, (QStringList{u"key 0"_s, u"show Bearer "_s}));
    EXPECT_TRUE(m_olimit.isEmpty());
    EXPECT_EQ(authorization(m_requests.rstrqst2()), u"Bearer "_s + Token);
}

// With no file only hide is called; the key callback is not, so a view hears nothing about
// encryption in that case.
TEST_F(LoadCloudAccount, MissingFileHidesTheOnlineImageAndChangesNothingElse) {
    loadcloudaccount(m_base.path(), m_requests, m_olimit, m_view);
    EXPECT_EQ(m_calls, QStringList{u"hide"_s});
    EXPECT_TRUE(m_olimit.isEmpty());
    expectNoToken();
}

// The empty call list shows that the file is read before the view is touched: an unreadable file
// does not even hide the online image, as a missing one does.
TEST_F(LoadCloudAccount, UnreadableFileRaisesBeforeAnythingChanges) {
    const kestrova::testing::UnopenableFile unreadable(m_base.filePath(u"mvcloud.lic"_s));
    ASSERT_TRUE(unreadable.made());
    EXPECT_THROW(loadcloudaccount(m_base.path(), m_requests, m_olimit, m_view),
                 kestrova::platform::Error);
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_TRUE(m_olimit.isEmpty());
    expectNoToken();
}

// Loads twice into the same requests. The second show entry already carries the token, left there
// by the first load, while the key state goes from 1 to 2 because the bare prefix is not a whole
// identity.
TEST_F(LoadCloudAccount, TheKeyIsHandedOverBeforeThePanelIsShown) {
    const QByteArray head = masked(Token) + '\n' + masked(u"5"_s) + "\n\n\n";
    writeFile(m_base.filePath(u"mvcloud.lic"_s), head + masked(Identity) + '\n');
    loadcloudaccount(m_base.path(), m_requests, m_olimit, m_view);
    writeFile(m_base.filePath(u"mvcloud.lic"_s), head + masked(u"AGE-SECRET-KEY-1"_s) + '\n');
    loadcloudaccount(m_base.path(), m_requests, m_olimit, m_view);
    // An unreadable key still opens the online panel: the backup and the restore refuse it.
    EXPECT_EQ(m_calls,
              (QStringList{u"key 1"_s, u"show Bearer "_s, u"key 2"_s, u"show Bearer "_s + Token}));
}
