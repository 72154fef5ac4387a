/*
 * Plays the whole authorisation dialogue between the tool, an owner at the console and an emulated
 * service, all within the test process. The tool prints an address, Owner finds it in the
 * collected output, has ServiceTokens authorise it and returns the resulting code, and the tool
 * exchanges that code and writes the account file. One test follows this path to the end and then
 * uses the file to list the account. The other makes the exchange fail in several ways and checks
 * the message and that an earlier file is left untouched.
 */
#include "MvcloudLic.h"

#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/CloudRequests.h"

#include "OwnerOnlyAccess.h"
#include "ServiceEmulator.h"
#include "ServiceTokens.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace kestrova::cloud;
using kestrova::testing::readFile;
using kestrova::testing::ServiceEmulator;
using kestrova::testing::ServiceTokens;
using kestrova::testing::writeFile;
using kestrova::tools::Console;
using kestrova::tools::Echo;
using kestrova::tools::runMvcloudLic;

namespace {

const QString AppKey = u"k7x2p9q4w8e1r5t"_s;

// The owner at the console: reads the printed address, allows the application there and pastes
// back what the browser shows, after passing it through paste.
class Owner {
public:
    // Only references are kept, so the emulator and its tokens must outlive the Owner; here they
    // belong to the fixture.
    Owner(ServiceEmulator& service, ServiceTokens& tokens) : m_service(service), m_tokens(tokens) {}

    // Passes the code on unchanged by default. A test replaces it to mistype the code or to paste
    // nothing.
    std::function<QString(const QString&)> paste = [](const QString& code) {
        return code;
    };
    QStringList out;
    QStringList err;
    QStringList addresses;
    QList<Echo> echoes;

    // The callbacks capture this, so the Owner must stay alive and in place while the tool uses
    // the console. They are, in order, the prompt that reads an answer, normal output and error
    // output.
    Console console() {
        return {[this](const char*, Echo echo) {
                    echoes << echo;
                    const QString prefix = m_service.settings().authorizeUrl + u'?';
                    // The whole output is searched again at each prompt and addresses is not
                    // cleared. One printed address gives a size of 1 at the first prompt; a second
                    // prompt would find it again and make it 2.
                    for (const QString& text : std::as_const(out)) {
                        for (const QString& line : text.split(u'\n')) {
                            if (line.startsWith(prefix))
                                addresses << line;
                        }
                    }
                    // With no address, or more than one, the answer is empty and the tool gets no
                    // code. An address printed twice or a second prompt therefore shows up as a
                    // failed run.
                    return addresses.size() == 1 ? paste(m_tokens.authorize(addresses[0]))
                                                 : QString();
                },
                [this](const QString& text) { out << text; },
                [this](const QString& text) {
                    err << text;
                }};
    }

    QString said() const { return (out + err).join(u'\n'); }

private:
    ServiceEmulator& m_service;
    ServiceTokens& m_tokens;
};

class LastingConnection : public testing::Test {
protected:
    ServiceEmulator m_service;
    // Built from m_service, so it must be declared after it: members are initialised in the order
    // of their declaration.
    ServiceTokens m_tokens{m_service};
    QTemporaryDir m_base;

    void SetUp() override { m_tokens.addApp(AppKey); }

    // Calls the tool's entry function directly, because the emulator's settings have to be handed
    // to it in place of those of the real service.
    int runTool(Owner& owner) {
        return runMvcloudLic({u"--app-key"_s, AppKey, m_base.path(), u"5"_s}, m_service.settings(),
                             owner.console());
    }

    QString accountFile() const { return m_base.filePath(u"mvcloud.lic"_s); }
};

} // namespace

TEST_F(LastingConnection, TheOwnerAllowsTheAppAndKestrovaListsTheAccount) {
    // A folder in the emulator's storage is what the listing at the end of the test should find.
    QDir(m_service.storage()).mkpath(u"MvBcK 1"_s);
    Owner owner(m_service, m_tokens);
    ASSERT_EQ(runTool(owner), 0) << owner.said().toStdString();
    EXPECT_EQ(owner.addresses.size(), 1) << "the address is printed once, on a line of its own";
    EXPECT_EQ(owner.echoes, QList<Echo>{Echo::Shown});
    // An authorisation code is exchanged once; a second call would mean that the tool had repeated
    // the request.
    EXPECT_EQ(m_tokens.calls(u"authorization_code"_s), 1);

    const std::optional<CloudAccount> account = readCloudAccount(m_base.path());
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->lasting());
    EXPECT_EQ(account->appKey, AppKey);
    EXPECT_EQ(account->olimit, u"5"_s);
    EXPECT_EQ(readFile(accountFile()).count('\n'), 4);
    EXPECT_EQ(kestrova::testing::ownerOnlyAccessFault(accountFile()), QString());
    // What the service granted went into the file and nowhere else.
    EXPECT_FALSE(owner.said().contains(account->refreshToken));
    EXPECT_FALSE(owner.said().contains(account->token));
    // The refresh token read back through readCloudAccount must not appear in the file as plain
    // text.
    EXPECT_FALSE(readFile(accountFile()).contains(account->refreshToken.toLatin1()));

    // Kestrova loads the file and lists the account, renewing its access on the way.
    CloudRequests requests(m_service.settings());
    QString olimit;
    loadcloudaccount(m_base.path(), requests, olimit,
                     {[] {},
                      [] {
                      }});
    const std::optional<FolderListing> listing = requests.listFolder();
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->folders.size(), 1);
    EXPECT_EQ(listing->folders[0].name, u"MvBcK 1"_s);
    // Loading and listing together renew the access once, with the refresh token from the file.
    EXPECT_EQ(m_tokens.calls(u"refresh_token"_s), 1);
}

TEST_F(LastingConnection, AnExchangeThatFailsLeavesTheOldFileAsItWas) {
    const struct {
        const char* label;
        std::function<QString(const QString&)> paste;
        int status; // a fault of the token route; 0: none
        QByteArray body;
        QString said;
    } cases[] = {
        {"code mistyped",
         [](const QString& code) { return QString(code).append(u'x'); },
         0,
         {},
         u"le service refuse ce code (mal copié, déjà utilisé ou trop ancien)"_s},
        {"nothing pasted",
         [](const QString&) { return u"  "_s; },
         0,
         {},
         u"aucun code d'autorisation n'a été lu."_s},
        {"application refused", [](const QString& code) { return code; }, 400,
         R"({"error": "invalid_client", "error_description": "Invalid client_id"})",
         u"le service refuse l'échange (invalid_client)"_s},
        {"a refusal that names no plain reason", [](const QString& code) { return code; }, 400,
         "{\"error\": \"\\u001b[2J\"}", u"le service refuse l'échange (?)"_s},
        {"server error", [](const QString& code) { return code; }, 503, "later",
         u"l'échange du code avec le service a échoué : HTTP/1.1 503 Service Unavailable"_s},
    };
    // Written once for all cases: each must leave it intact, so the next one starts from the same
    // content.
    writeFile(accountFile(), "old file\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Owner owner(m_service, m_tokens);
        // Has to be set before the run, since the prompt calls it when the tool asks for the code.
        owner.paste = c.paste;
        // A busy service is asked again: the refusal must meet every try.
        if (c.status)
            m_service.failNext(c.status, c.body, u"oauth2/token"_s, {}, "application/json",
                               c.status == 503 ? 4 : 1);
        EXPECT_EQ(runTool(owner), 1);
        EXPECT_TRUE(owner.err.join(u'\n').contains(c.said)) << owner.said().toStdString();
        // Checked on both streams, so the escape character from the service's answer may not reach
        // the console by either.
        EXPECT_FALSE(owner.said().contains(QChar(0x1b)));
        EXPECT_EQ(readFile(accountFile()), "old file\n");
    }
}
