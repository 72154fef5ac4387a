/*
 * Keeps a folder's log of checks, one UTF-8 line each: time, name, number of files and French
 * text, separated by tabs. appendCheckLog adds at the end, and lastChecked reads backwards for the
 * latest entry that tells of a successful check at a place. Both depend on the same four fields.
 */
#include "CheckLog.h"

#include "kestrova/platform/File.h"
#include "kestrova/platform/NameLookup.h"

#include <QFile>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::tools {

namespace {

QString logPath(const QString& folder) {
    return platform::resolveIgnoringCase(folder, CheckLogFileName.toString());
}

// A tab or line end inside a value would change the number of fields, and lastChecked would pass
// over the entry.
QString oneField(QString text) {
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

} // namespace

void appendCheckLog(const QString& folder, const QDateTime& when, const QString& name, qint64 files,
                    const QString& french) {
    const QString line = when.toString(u"yyyy-MM-dd HH:mm:ss"_s) + u'\t' + oneField(name) + u'\t' +
                         QString::number(files) + u'\t' + oneField(french) + u'\n';
    const QByteArray bytes = line.toUtf8();
    platform::File log(logPath(folder), platform::File::Mode::Append);
    log.write(bytes.constData(), bytes.size());
    log.close();
}

std::optional<LoggedCheck> lastChecked(const QString& folder, CheckPlace place) {
    QFile log(logPath(folder));
    // No log yet simply means no earlier check.
    if (!log.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QStringList fields = line->split(u'\t');
        if (fields.size() != 4 || !tellsChecked(fields[3], fields[1], place))
            continue;
        bool isNumber = false;
        const qint64 files = fields[2].toLongLong(&isNumber);
        // The first ten characters of the time are its date, yyyy-MM-dd.
        if (isNumber)
            return LoggedCheck{files, fields[0].left(10)};
    }
    return std::nullopt;
}

} // namespace kestrova::tools
