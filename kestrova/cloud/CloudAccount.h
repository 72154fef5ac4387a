#pragma once

#include "kestrova/cloud/AccountKey.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kestrova::cloud {

class CloudRequests;

inline constexpr QStringView CloudAccountFileName = u"mvcloud.lic";

// What the cloud account file holds, in plain text.
struct CloudAccount {
    QString token;
    QString olimit; // the greatest number of online backups, decimal digits as stored
    // A lasting connection: the application's key and the refresh token the owner's consent
    // granted it. With both, the access token is renewed through the service's token route.
    QString appKey = {};
    QString refreshToken = {};
    // The age identity that encrypts online backups, when there is one.
    AccountKey key = {};

    bool lasting() const { return !appKey.isEmpty() && !refreshToken.isEmpty(); }
};

// The file's bytes: UTF-8 without byte-order mark, lines ended by LF (a CR before it belongs to the
// line end), line 1 the token, line 2 the limit, lines 3 and 4 (when present) the application key
// and the refresh token, line 5 the encryption key, all masked. A missing line reads as empty
// text; further lines are ignored; nothing is trimmed. What held the key is wiped.
CloudAccount parseCloudAccount(const QByteArray& bytes);
// The file's bytes for an account, as the account-file tool writes them: masked, UTF-8, LF ends;
// five lines with an encryption key (lines 3 and 4 empty without a lasting connection), else
// four lines for a lasting connection, two otherwise.
QByteArray formatCloudAccount(const CloudAccount& account);

// Reads "mvcloud.lic" of the base folder (its name found ignoring letter case). Absent when no
// file is there (a folder of that name does not count); throws platform::Error when the file
// exists but cannot be read. The message names the file, never what it holds.
std::optional<CloudAccount> readCloudAccount(const QString& basedir);

// What loading the account does to the window: one routine when there is no account file, the
// other when the account is read.
struct CloudAccountView {
    std::function<void()> noAccount;
    std::function<void()> accountRead;
    // Given the encryption key when the account is read, before accountRead.
    std::function<void(const AccountKey& key)> keyRead = {};
};

// The start-up step of the window: reads the file once; without it runs view.noAccount; with it
// sets olimit, hands the key to view.keyRead, runs view.accountRead and puts "Bearer " + token into
// the three requests. A lasting connection is handed to the requests, which renew the token before
// they first send. A file that cannot be read throws before anything changes.
void loadcloudaccount(const QString& basedir, CloudRequests& requests, QString& olimit,
                      const CloudAccountView& view);

} // namespace kestrova::cloud
