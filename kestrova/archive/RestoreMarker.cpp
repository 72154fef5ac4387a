/*
 * Keeps a one-line file that tells a later start that a restore did not end. It is written before
 * the first change and removed after the last, and all the functions find it through
 * restoreMarkerPath, so they agree on its name in any letter case.
 */
#include "kestrova/archive/RestoreMarker.h"

#include "kestrova/platform/Durability.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/NameLookup.h"
#include "kestrova/platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

namespace {

// A file name is far shorter; a longer first line is cut, never read whole.
constexpr qint64 MarkerLineLimit = 4096;

} // namespace

QString restoreMarkerPath(const QString& basedir) {
    return platform::resolveIgnoringCase(basedir, u"restauration-en-cours.txt"_s);
}

void writeRestoreMarker(const QString& basedir, const QString& safetyCopyName) {
    const QByteArray line = safetyCopyName.toUtf8() + "\r\n";
    platform::File marker(restoreMarkerPath(basedir), platform::File::Mode::CreateTruncate);
    marker.write(line.constData(), line.size());
    // The file's bytes are flushed first, then the folder that holds its name: after a power cut
    // the marker needs both to be found and read.
    marker.flushToDisk();
    marker.close();
    platform::flushFolder(basedir);
}

// Callers must tell no value (no marker) from an empty string (a marker whose copy is unknown).
std::optional<QString> readRestoreMarker(const QString& basedir) {
    const QString path = restoreMarkerPath(basedir);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        return platform::readFirstLine(path, MarkerLineLimit);
    } catch (const platform::Error&) {
        return QString(); // there, but unreadable: the restore still did not end
    }
}

void removeRestoreMarker(const QString& basedir) {
    // Nothing is flushed when no file was removed.
    if (QFile::remove(restoreMarkerPath(basedir)))
        platform::flushFolder(basedir);
}

} // namespace kestrova::archive
