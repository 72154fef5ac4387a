#pragma once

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

    bool lasting() const { return !appKey.isEmpty() && !refreshToken.isEmpty(); }
};

// The file's bytes: UTF-8 without byte-order mark, lines ended by LF (a CR before it belongs to the
// line end), line 1 the token, line 2 the limit, lines 3 and 4 (when present) the application key
// and the refresh token, all masked. A missing line reads as empty text; further lines are
// ignored; nothing is trimmed.
CloudAccount parseCloudAccount(const QByteArray& bytes);
// The file's bytes for an account, as the account-file tool writes them: masked, UTF-8, LF ends;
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
};

// The start-up step of the window: reads the file once; without it runs view.noAccount; with it
// sets olimit, runs view.accountRead and puts "Bearer " + token into the three requests.
// A lasting connection is handed to the requests, which renew the token before they first send.
// A file that cannot be read throws before anything changes.
void loadcloudaccount(const QString& basedir, CloudRequests& requests, QString& olimit,
                      const CloudAccountView& view);

} // namespace kestrova::cloud
