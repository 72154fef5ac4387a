/*
 * Turns the account file's bytes into a CloudAccount and back, and loads it at start-up. Reading
 * runs from loadcloudaccount through readCloudAccount, which finds the file, to parseCloudAccount,
 * which takes the lines in order and unmasks them. Formatting passes the fields through the same
 * maskchars call. Buffers that held the encryption key are wiped along the way, so new temporaries
 * on that path need the same care.
 */
#include "kestrova/cloud/CloudAccount.h"

#include "kestrova/archive/CharacterMask.h"
#include "kestrova/cloud/CloudRequests.h"
#include "kestrova/crypto/Secret.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/NameLookup.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

namespace {

// The next line from position on, without its line end; position moves past the line end.
QString takeLine(const QString& text, qsizetype& position) {
    // At the end of the text position stays put, so further calls keep giving empty lines.
    if (position >= text.size())
        return {};
    qsizetype end = text.indexOf(u'\n', position);
    const qsizetype next = end < 0 ? text.size() : end + 1;
    // For "ab\r\ncd" from 0, the LF is at 3: end drops to 2, the line is "ab" and position becomes
    // 4. The test end > position keeps an empty line from looking at a character before its start.
    if (end < 0)
        end = text.size();
    else if (end > position && text.at(end - 1) == u'\r')
        --end;
    const QString line = text.mid(position, end - position);
    position = next;
    return line;
}

QByteArray readWhole(const QString& path) {
    platform::File file(path, platform::File::Mode::Read);
    QByteArray bytes;
    // The room taken at once: a growing buffer would leave copies of the key behind.
    bytes.reserve(qsizetype(std::min<qint64>(file.size(), 64 * 1024)));
    char block[4096];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n <= 0)
            break;
        bytes.append(block, n);
    }
    // The stack block held the file's bytes too, the key among them.
    crypto::wipe(block, sizeof block);
    file.close();
    return bytes;
}

} // namespace

CloudAccount parseCloudAccount(const QByteArray& bytes) {
    // The tool writes no byte-order mark; one added by an editor is not part of the token.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QString text = QString::fromUtf8(body);
    qsizetype position = 0;
    CloudAccount account;
    account.token = archive::maskchars(takeLine(text, position));
    account.olimit = archive::maskchars(takeLine(text, position));
    account.appKey = archive::maskchars(takeLine(text, position));
    account.refreshToken = archive::maskchars(takeLine(text, position));
    QString maskedKey = takeLine(text, position);
    QString key = archive::maskchars(maskedKey);
    account.key = AccountKey::fromLine(key);
    wipeText(maskedKey);
    wipeText(text);
    return account;
}

QByteArray formatCloudAccount(const CloudAccount& account) {
    QString text =
        archive::maskchars(account.token) + u'\n' + archive::maskchars(account.olimit) + u'\n';
    if (account.lasting())
        text += archive::maskchars(account.appKey) + u'\n' +
                archive::maskchars(account.refreshToken) + u'\n';
    else if (account.key.encrypts())
        text += u"\n\n"_s;
    if (account.key.encrypts()) {
        crypto::SecretText identity;
        account.key.identity().writeText(identity);
        QString plain =
            QString::fromLatin1(identity.text().data(), qsizetype(identity.text().size()));
        QString masked = archive::maskchars(plain);
        text += masked + u'\n';
        wipeText(plain);
        wipeText(masked);
    }
    QByteArray bytes = text.toUtf8();
    wipeText(text);
    return bytes;
}

std::optional<CloudAccount> readCloudAccount(const QString& basedir) {
    const QString path = platform::resolveIgnoringCase(basedir, CloudAccountFileName.toString());
    const QFileInfo info(path);
    // A dangling or looping link is there, but cannot be read: that is an error, not "no file".
    if (info.isDir() || (!info.exists() && !info.isSymLink()))
        return std::nullopt;
    QByteArray bytes = readWhole(path);
    CloudAccount account = parseCloudAccount(bytes);
    // The view that parsing takes of these bytes is gone by now, so the buffer normally has one
    // owner again and can be overwritten in place.
    if (bytes.isDetached())
        crypto::wipe(bytes.data(), std::size_t(bytes.size()));
    return account;
}

void loadcloudaccount(const QString& basedir, CloudRequests& requests, QString& olimit,
                      const CloudAccountView& view) {
    const std::optional<CloudAccount> account = readCloudAccount(basedir);
    if (!account) {
        view.noAccount();
        return;
    }
    // Set before the callbacks run, so that they can already read the limit.
    olimit = account->olimit;
    // keyRead may be left empty; noAccount and accountRead are called without a test and must be
    // set.
    if (view.keyRead)
        view.keyRead(account->key);
    view.accountRead();
    requests.authorize(account->token);
    if (account->lasting())
        requests.keepAuthorized(account->appKey, account->refreshToken);
}

} // namespace kestrova::cloud
