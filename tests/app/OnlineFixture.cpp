/*
 * Drives the online backup window from tests: writes the account file, opens the window on an
 * emulated storage service, clicks its buttons and reads back labels, list items and stored files.
 * The service's storage is a local folder, so tests can prepare and inspect online backups
 * directly on disk. The window has to be opened before any click or label reading. Backup names
 * follow the fixture's clock, and the service's request log is shared by all who read it.
 */
#include "OnlineFixture.h"

#include "kestrova/archive/ArchiveName.h"
#include "kestrova/archive/BackupBuilder.h"
#include "kestrova/cloud/CloudAccount.h"
#include "kestrova/cloud/JsonText.h"
#include "kestrova/cloud/OnlineName.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

OnlineTest::OnlineTest() {
    makeDataTree();
}

void OnlineTest::openOnline(const QString& olimit) {
    openOnline(olimit, m_service.settings());
}

void OnlineTest::openOnline(const QString& olimit, const cloud::ServiceSettings& service) {
    writeFile(at(u"mvcloud.lic"_s), cloud::formatCloudAccount({m_service.token(), olimit}));
    openWindow(service);
    // Requests made while opening are dropped, so a test counts only what its own clicks cause.
    m_service.clearRequests();
}

QString OnlineTest::online(const QString& relative) const {
    return QDir(m_service.storage()).filePath(relative);
}

QStringList OnlineTest::onlineRoot() const {
    return byName(QDir(m_service.storage()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// Case is ignored: "mvbck 0" comes before "MvBcK 1", where a plain comparison would put it last.
QStringList OnlineTest::byName(QStringList names) {
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

void OnlineTest::makeOnlineBackup(const QString& name) {
    QDir().mkpath(online(name));
    archive::buildBackup(base(), online(name + u'/' + name + u".zip"_s),
                         [](archive::BackupMilestone) {});
}

void OnlineTest::makeOnlineFolders(const QStringList& names) {
    for (const QString& name : names)
        m_service.makeStoredFolder(u'/' + name);
}

// Names go oldest first, one hour apart: three names get archives stored at 09:00, 10:00 and
// 11:00.
void OnlineTest::makeAgedBackups(const QStringList& names) {
    const QDateTime first(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString archive = online(names[i] + u'/' + names[i] + u".zip"_s);
        // The time the service stored the archive ("server_modified") is its file's.
        writeFile(archive, "archive", first.addSecs(3600 * i));
        writeFile(archive + u".ini"_s, "sidecar");
    }
}

// Depends on m_now at the time of the call: read the name before moving the clock on.
QString OnlineTest::newOnlineName() const {
    return cloud::onlineName(archive::makezipname(base(), [this] { return m_now; }));
}

// btn6 is disabled while backup mode is chosen, so btn7 goes first to enable it again.
void OnlineTest::backupOnline() {
    click(u"btn7"_s);
    click(u"btn6"_s);
    click(u"Connect"_s);
}

void OnlineTest::restoreOnline(const QString& name) {
    chooseOnline(name);
    click(u"btn11"_s);
}

void OnlineTest::chooseOnline(const QString& name) {
    click(u"btn7"_s);
    click(u"Connect"_s);
    // The list shows names as JSON text, quotes included: Une appears as "Une".
    const qsizetype row = lst1Items().indexOf(cloud::jsonText(name));
    if (row < 0)
        throw std::runtime_error("lst1 does not show " + name.toStdString());
    clickListItem(int(row));
}

void OnlineTest::clickListItem(int row) {
    auto* list = control<QListWidget>(u"lst1"_s);
    // Item rectangles are in viewport coordinates, so the click goes to the viewport, not the list
    // itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

QString OnlineTest::lbl3() const {
    return control<QLabel>(u"lbl3"_s)->text();
}

QStringList OnlineTest::lst1Items() const {
    QStringList items;
    const auto* list = control<QListWidget>(u"lst1"_s);
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text();
    return items;
}

// Empties the log as it reads: a second call lists only later requests.
QStringList OnlineTest::takeRoutes() {
    QStringList routes;
    for (const RecordedRequest& request : m_service.requests())
        routes << QString::fromLatin1(request.path).mid(3); // after "/2/"
    m_service.clearRequests();
    return routes;
}

} // namespace kestrova::testing
