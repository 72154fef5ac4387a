/*
 * Turns entry names into relative paths that stay under a target folder, and recognises an
 * existing file by its identity. containedPath refuses absolute names first, then resolves the
 * parts in order and puts each ordinary one to windowsReadsAsSomethingElse; one refused part
 * refuses the whole name. SameFile takes its identity once, at construction, and compares later
 * paths or open files with it.
 */
#include "kestrova/archive/EntryPath.h"

#include "kestrova/platform/FileAttributes.h"

#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

bool isDeviceName(const QString& part) {
    // Windows takes the name before the first dot, trailing spaces dropped, as the device.
    QString base = part.left(part.indexOf(u'.'));
    // Without a dot, indexOf gives -1 and left(-1) keeps the whole part. "nul .txt" becomes "nul "
    // and then "nul", which matches.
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
        // Must come before the check below, which refuses a part ending with a dot. "a/../b" gives
        // "b", while "a/../../b" finds kept empty at the second ".." and is refused.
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

SameFile::SameFile(const QString& path) : m_identity(platform::fileIdentity(path)) {}

SameFile::SameFile(const platform::File& open) : m_identity(open.identity()) {}

bool SameFile::isAt(const QString& path) const {
    const std::optional<platform::File::Identity> there = platform::fileIdentity(path);
    return there && is(*there);
}

// An empty m_identity matches nothing, not even another missing file.
bool SameFile::is(const platform::File::Identity& identity) const {
    return m_identity && m_identity->sameFileAs(identity);
}

} // namespace kestrova::archive
