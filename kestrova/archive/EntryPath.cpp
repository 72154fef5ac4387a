#include "kestrova/archive/EntryPath.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

bool isDeviceName(const QString& part) {
    // Windows takes the name before the first dot, trailing spaces dropped, as the device.
    QString base = part.left(part.indexOf(u'.'));
    while (base.endsWith(u' '))
        base.chop(1);
    static const std::array<QString, 4> fixed = {u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s};
    if (std::any_of(fixed.begin(), fixed.end(), [&](const QString& device) {
            return base.compare(device, Qt::CaseInsensitive) == 0;
        }))
        return true;
    return base.size() == 4 &&
           (base.startsWith(u"COM"_s, Qt::CaseInsensitive) ||
            base.startsWith(u"LPT"_s, Qt::CaseInsensitive)) &&
           base[3] >= u'1' && base[3] <= u'9';
}

} // namespace

bool windowsReadsAsSomethingElse(const QString& part) {
    if (std::any_of(part.begin(), part.end(), [](QChar c) { return c == u':' || c < u' '; }))
        return true;
    if (part.endsWith(u'.') || part.endsWith(u' '))
        return true;
    return isDeviceName(part);
}

std::optional<QString> containedPath(const QString& name) {
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return std::nullopt; // absolute, or a network share
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return std::nullopt; // a drive
    QStringList kept;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == u"."_s)
            continue;
        if (part == u".."_s) {
            if (kept.isEmpty())
                return std::nullopt;
            kept.removeLast();
            continue;
        }
        if (windowsReadsAsSomethingElse(part))
            return std::nullopt;
        kept.append(part);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(u'/');
}

SameFile::SameFile(const QString& path) {
    const QFileInfo info(path);
    m_canonical = info.canonicalFilePath();
    m_size = info.size();
}

// The size first: one look at the file, and the canonical path only when the sizes agree.
bool SameFile::isAt(const QString& path) const {
    if (m_canonical.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.size() == m_size && info.canonicalFilePath() == m_canonical;
}

} // namespace kestrova::archive
