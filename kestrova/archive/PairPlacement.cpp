#include "kestrova/archive/PairPlacement.h"

#include "kestrova/archive/Checksum.h"
#include "kestrova/platform/Durability.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/FileReplace.h"

#include <QFileInfo>

#include <algorithm>

namespace kestrova::archive {

namespace {

constexpr qsizetype DigestLength = 32;

bool isDigestText(const QString& text) {
    return text.size() == DigestLength && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

} // namespace

void placePair(const QString& archiveSource, const QString& sidecarSource,
               const QString& archivePath, const PlacementObserver& observer) {
    const QString sidecar = sidecarPath(archivePath);
    // A folder, or a file that may not be written, where the sidecar goes: said now, while the old
    // archive is still in place, rather than after it was replaced.
    if (QFileInfo::exists(sidecar))
        platform::File(sidecar, platform::File::Mode::Rewrite).close();
    if (observer)
        observer(PlacementStep::BothWritten);
    platform::replaceFile(archiveSource, archivePath);
    if (observer)
        observer(PlacementStep::ArchivePlaced);
    platform::replaceFile(sidecarSource, sidecar);
    platform::flushFolder(QFileInfo(archivePath).path());
}

bool finishPlacement(const QString& sidecarSource, const QString& archivePath) {
    try {
        if (!QFileInfo(sidecarSource).isFile() || !QFileInfo(archivePath).isFile())
            return false;
        const QString digest = sidecarDigest(sidecarSource);
        if (!isDigestText(digest) || md5Hex(archivePath) != digest)
            return false;
        platform::replaceFile(sidecarSource, sidecarPath(archivePath));
        platform::flushFolder(QFileInfo(archivePath).path());
        return true;
    } catch (const platform::Error&) {
        return false; // left as it is: the leftover goes, the archive stays without its sidecar
    }
}

void flushWrittenFile(const QString& path) {
    platform::File file(path, platform::File::Mode::ReadWrite);
    file.flushToDisk();
    file.close();
}

} // namespace kestrova::archive
