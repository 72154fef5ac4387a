#pragma once

#include "CheckText.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrova::tools {

// The log of the checks, in the checked folder: one UTF-8 line a check, the date and time
// ("AAAA-MM-JJ HH:MM:SS", local time), a tab, the backup's name, a tab, its file count, a tab, the
// result's French line.
inline constexpr QStringView CheckLogFileName = u"mvcloud-check.log";

// Appends the line of one check; tabs and line ends in the texts become spaces. Throws
// platform::Error when the log cannot be written.
void appendCheckLog(const QString& folder, const QDateTime& when, const QString& name, qint64 files,
                    const QString& french);

struct LoggedCheck {
    qint64 files = 0;
    QString date; // "AAAA-MM-JJ"
};

// The last successful check of a backup of that place in the log; none when there is no log or
// no such line.
std::optional<LoggedCheck> lastChecked(const QString& folder, CheckPlace place);

} // namespace kestrova::tools
