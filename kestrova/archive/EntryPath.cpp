/*
 * Turns archive entry names into relative paths that stay below the target folder, and recognises
 * one file under several paths. containedPath refuses rooted names first, then walks the parts
 * with a stack of views that ".." pops, and has windowsReadsAsSomethingElse judge the ordinary
 * ones. One refused part refuses the whole name. SameFile works apart from that: it takes a file's
 * identity once, when built, and compares others with it later.
 */
#include "kestrova/archive/EntryPath.h"

#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/PathParts.h"

#include <algorithm>
#include <array>

namespace kestrova::archive {

namespace {

bool isDeviceName(QStringView part) {
    // Windows takes the name before the first dot, trailing spaces dropped, as the device.
    const qsizetype dot = part.indexOf(u'.');
    // "nul .txt" gives "nul " here and "nul" after the loop, so it counts as a device.
    QStringView base = dot < 0 ? part : part.first(dot);
    while (base.endsWith(u' '))
        base.chop(1);
    static constexpr std::array<QStringView, 4> fixed = {u"CON", u"PRN", u"AUX", u"NUL"};
    if (base.size() == 3)
        return std::any_of(fixed.begin(), fixed.end(), [&](QStringView device) {
            return base.compare(device, Qt::CaseInsensitive) == 0;
        });
    // "com7.log" leaves "com7" and matches; "COM10" has five characters and "COM0" a digit below
    // the range, so neither does.
    return base.size() == 4 &&
           (base.startsWith(u"COM", Qt::CaseInsensitive) ||
            base.startsWith(u"LPT", Qt::CaseInsensitive)) &&
           base[3] >= u'1' && base[3] <= u'9';
}

} // namespace

bool windowsReadsAsSomethingElse(QStringView part) {
    if (std::any_of(part.begin(), part.end(), [](QChar c) { return c == u':' || c < u' '; }))
        return true;
    if (part.endsWith(u'.') || part.endsWith(u' '))
        return true;
    return isDeviceName(part);
}

// Read in place, one view for each part: a restore asks for every entry of the archive.
std::optional<QString> containedPath(const QString& name) {
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return std::nullopt; // absolute, or a network share
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return std::nullopt; // a drive
    platform::PathParts kept;
    bool dropped = false; // a "." or a ".."
    for (const QStringView part : platform::pathParts(name)) {
        // Handled before the Windows check, which would refuse both for their final dot.
        if (part == u"." || part == u"..") {
            // In "a/../../b" the first ".." removes "a" and the second finds nothing left to
            // remove, so the name climbs out.
            if (part == u".." && kept.isEmpty())
                return std::nullopt;
            if (part == u"..")
                kept.removeLast();
            dropped = true;
            continue;
        }
        if (windowsReadsAsSomethingElse(part))
            return std::nullopt;
        kept.append(part);
    }
    if (kept.isEmpty())
        return std::nullopt;
    // Mostly the name is the path already: nothing dropped, no "\" and no empty part.
    const QStringView given = name.endsWith(u'/') ? QStringView(name).chopped(1) : name;
    // The separators come first: "a/b/" keeps two parts, so 1 + 1 + 1 = 3, the size of given, and
    // "a/b" is returned without being joined again. "a//b" also gives 3, but given has 4, so it is
    // rebuilt.
    qsizetype length = kept.size() - 1;
    for (const QStringView part : kept)
        length += part.size();
    if (!dropped && length == given.size() && !given.contains(u'\\'))
        return given.size() == name.size() ? name : given.toString();
    QString path;
    path.reserve(length);
    for (const QStringView part : kept) {
        if (!path.isEmpty())
            path.append(u'/');
        path.append(part);
    }
    return path;
}

SameFile::SameFile(const QString& path) : m_identity(platform::fileIdentity(path)) {}

SameFile::SameFile(const platform::File& open) : m_identity(open.identity()) {}

bool SameFile::isAt(const QString& path) const {
    const std::optional<platform::File::Identity> there = platform::fileIdentity(path);
    return there && is(*there);
}

// With no identity taken at construction this is false for every file, even another one without
// identity.
bool SameFile::is(const platform::File::Identity& identity) const {
    return m_identity && m_identity->sameFileAs(identity);
}

} // namespace kestrova::archive
