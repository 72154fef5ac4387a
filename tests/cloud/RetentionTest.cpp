/*
 * Checks the decisions that trim online backups, on plain values and with no service or disk.
 * isOnlineBackup picks the folders that count, archiveStoredTime reads from the service's answer
 * when an archive was stored, surplusCount says how many backups must go, and oldestBackups turns
 * such a number into the paths to delete. A missing time changes the order of deletion, so the
 * tests keep it apart from an answer that cannot be read.
 */
#include "kestrova/cloud/Retention.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::archiveStoredTime;
using kestrova::cloud::isOnlineBackup;
using kestrova::cloud::oldestBackups;
using kestrova::cloud::orderedOldestFirst;
using kestrova::cloud::StoredBackup;
using kestrova::cloud::surplusCount;

namespace {

// The texts passed in end in Z, so the times are UTC and do not depend on the time zone of the
// machine.
QDateTime at(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

// N counts the backups only; N > L deletes N - L + 1 of them, never more than there are.
TEST(Retention, DeletesOneMoreThanTheSurplusOfBackups) {
    // Six backups with a limit of 5 give 6 - 5 + 1 = 2; two with a limit of 1 also give 2, which
    // is all there are. With the smallest int the sum is 1 + 2147483648 + 1, which needs 64 bits
    // before the cap brings it down to 1.
    const struct {
        const char* what;
        qsizetype backups;
        int limit;
        qint64 deleted;
    } cases[] = {
        {"fewer than the limit", 2, 5, 0},
        {"as many as the limit", 5, 5, 0},
        {"one more than the limit", 6, 5, 2},
        {"three more than the limit", 5, 2, 4},
        {"two of one", 2, 1, 2},
        {"one of one", 1, 1, 0},
        {"a limit of zero", 2, 0, 2},
        {"nothing online, a limit below zero", 0, -1, 0},
        {"a limit below zero takes every backup", 3, -5, 3},
        {"the smallest limit", 1, std::numeric_limits<int>::min(), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(surplusCount(c.backups, c.limit), c.deleted) << c.what;
}

TEST(Retention, OnlyFoldersNamedByTheNamingRuleAreBackups) {
    // The rule is the prefix "MvBcK " with its exact case and its space; what follows need not be
    // a date, as "MvBcK x" shows.
    const struct {
        QString name;
        bool backup;
    } cases[] = {
        {u"MvBcK 12-11-2018 20-59-00"_s, true},
        {u"MvBcK x"_s, true},
        {u"MvBcK"_s, false},
        {u"mvbck 12-11-2018 20-59-00"_s, false},
        {u" MvBcK 12-11-2018"_s, false},
        {u"Photos"_s, false},
        {u"MvBcK_12"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOnlineBackup(c.name), c.backup) << c.name.toStdString();
}

// Whatever order the listing gives, the oldest go: a folder without its archive first, then by
// the time the service stored the archive, equal times by name.
TEST(Retention, TheOldestGoFirst) {
    const QList<StoredBackup> backups{
        {u"MvBcK c"_s, at("2026-12-03T08:00:00Z")},
        {u"MvBcK a"_s, at("2026-12-05T08:00:00Z")},
        {u"MvBcK half"_s, std::nullopt},
        {u"MvBcK b"_s, at("2026-12-01T08:00:00Z")},
        {u"MvBcK e"_s, at("2026-12-03T08:00:00Z")},
        {u"MvBcK d"_s, at("2026-12-02T23:59:59Z")},
    };
    // A count beyond the list, 9 for six folders, gives the whole list.
    const struct {
        qint64 count;
        QStringList deleted;
    } cases[] = {
        {0, {}},
        {1, {u"/MvBcK half"_s}},
        {3, {u"/MvBcK half"_s, u"/MvBcK b"_s, u"/MvBcK d"_s}},
        {5, {u"/MvBcK half"_s, u"/MvBcK b"_s, u"/MvBcK d"_s, u"/MvBcK c"_s, u"/MvBcK e"_s}},
        {9,
         {u"/MvBcK half"_s, u"/MvBcK b"_s, u"/MvBcK d"_s, u"/MvBcK c"_s, u"/MvBcK e"_s,
          u"/MvBcK a"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oldestBackups(backups, c.count), c.deleted) << c.count;
    // A folder whose sidecar is missing is no whole backup, however new its archive.
    QList<StoredBackup> cut = backups;
    // Its 2027 time counts for nothing: it joins "half" in the first group, where the name
    // decides, and "0" sorts before "h".
    cut.append({u"MvBcK 0 coupée"_s, at("2027-01-01T08:00:00Z"), false});
    EXPECT_EQ(oldestBackups(cut, 3),
              (QStringList{u"/MvBcK 0 coupée"_s, u"/MvBcK half"_s, u"/MvBcK b"_s}));
    EXPECT_EQ(orderedOldestFirst(cut).last().name, u"MvBcK a"_s);
    EXPECT_EQ(oldestBackups({{u"MvBcK dit \"oui\""_s, std::nullopt}}, 1),
              QStringList{u"/MvBcK dit \"oui\""_s});
}

TEST(Retention, TheAnswerAboutAnArchiveTellsItsTimeItsAbsenceOrNothingReadable) {
    using Stored = std::optional<std::optional<QDateTime>>;
    // The outer optional is empty when the answer tells nothing, the inner one when it tells that
    // no archive is there. A backup without a time is the first to be deleted, so the two must not
    // be mixed up.
    const Stored unreadable;
    const Stored absent{std::optional<QDateTime>()};
    // The first row's two times differ, so it passes only if server_modified is the one read.
    const struct {
        const char* what;
        int status;
        QByteArray body;
        Stored expected;
    } cases[] = {
        {"a file", 200,
         R"({".tag": "file", "name": "a.zip", "server_modified": "2026-12-01T10:00:00Z",
             "client_modified": "2020-01-01T00:00:00Z"})",
         Stored{std::optional<QDateTime>(at("2026-12-01T10:00:00Z"))}},
        {"not found", 409,
         R"({"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}})",
         absent},
        {"a folder in its place", 200, R"({".tag": "folder", "name": "a.zip"})", absent},
        {"another refusal", 409, R"({"error_summary": "other/..", "error": {".tag": "other"}})",
         unreadable},
        {"a bad request", 400, "Error in call to API function", unreadable},
        {"no time", 200, R"({".tag": "file", "name": "a.zip"})", unreadable},
        {"a time that is none", 200, R"({".tag": "file", "server_modified": "hier"})", unreadable},
        {"not JSON", 200, "<html>", unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archiveStoredTime(c.status, c.body), c.expected) << c.what;
}
