#pragma once

#include "kestrova/archive/EntryPath.h"
#include "kestrova/archive/SkippedEntry.h"
#include "kestrova/archive/StagedFolders.h"
#include "kestrova/archive/ZipFormat.h"
#include "kestrova/archive/ZipHeader.h"
#include "kestrova/platform/File.h"
#include "kestrova/platform/NameLookup.h"
#include "kestrova/platform/TextKey.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kestrova::archive {

// Reads ZIP archives, ours and other tools' (stored and Deflate entries, data descriptors, extra
// fields, comments, ZIP64 records), and extracts them as streams.
class ZipReader {
public:
    // Called with the entry's full output path, its local header and the bytes written so far.
    using ProgressHandler =
        std::function<void(const QString& fileName, const TZipHeader& header, qint64 position)>;
    // Whether an entry that stays inside the target folder is written: its path relative to the
    // folder ("/" between parts), its full output path and whether it is a folder entry.
    using EntryFilter =
        std::function<bool(const QString& relative, const QString& path, bool isFolder)>;

    // The restore's test whether a file is a ZIP archive: it can be opened and the end-record
    // signature lies within its last 65,535 bytes. Never throws; a file that cannot be opened or
    // is too short is simply not an archive.
    static bool isZipArchive(const QString& path);

    // Opens the archive and reads its central directory. Throws Error when it cannot be opened
    // or its structure is damaged.
    explicit ZipReader(const QString& archivePath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Extracts every entry, in central-directory order, into folder, replacing files of the same
    // names; each path component resolves against what exists ignoring letter case. Skipped: an
    // entry whose path would leave folder (absolute, a drive, ".." climbing out) or holds a name
    // Windows reads as something else, one that accept refuses, one whose path meets a symbolic
    // link or a junction below folder, one that leads to the archive itself or to a file given to
    // leaveUntouched, and one whose file cannot be made or put in place. Each file is replaced by
    // a rename once whole and its CRC-32 checked, and a folder of folder that was not there takes
    // its name once its files are (StagedFolders); a damaged entry leaves its target as it was and
    // ends the extraction with the reader's error, as does a damaged structure. Returns the entries
    // skipped, each with its reason.
    std::vector<SkippedEntry> extractAll(const QString& folder, const ProgressHandler& progress,
                                         const EntryFilter& accept = {});

    // A file entry that extractAll would write, before anything is: its output path and the size
    // its central directory declares.
    struct PlannedFile {
        QString path;
        quint64 size = 0;
    };
    // Each file entry inside folder that accept takes, as extractAll resolves its path, in the
    // archive's order; none is kept, as an archive may hold many.
    void forEachPlannedFile(const QString& folder, const EntryFilter& accept,
                            const std::function<void(const PlannedFile&)>& visit) const;

    // Lets go of the central directory until extractAll, which reads it again from the file opened
    // at the start: a large archive's directory is not held while other work runs. Nothing else
    // may be asked of the reader meanwhile.
    void releaseDirectory();

    // Another file that extractAll must never write, as it never writes the archive itself: an
    // entry that leads to it is skipped. Given before extractAll.
    void leaveUntouched(const QString& path);

    struct Workspace;

private:
    // Reads the entry and hands its file, written at place, to the writer; newFolder: its folder
    // is to be made.
    void extractFile(const zip::Entry& entry, const QString& path,
                     const StagedFolders::Place& place, bool newFolder, Workspace& workspace,
                     const ProgressHandler& progress);
    bool isUntouched(const QString& path) const;
    bool namesAreUtf8() const;

    // The links met on the way to each output path, the folders found to be none kept.
    struct Links {
        QSet<platform::TextKey> plainFolders;
        bool onTheWay(const QString& folder, const QString& path,
                      const platform::NameResolver& names);
    };

    platform::File m_file;
    zip::CentralDirectory m_directory;
    bool m_directoryReleased = false;
    quint64 m_size; // of the archive, read once
    // The archive being read first: emptied by its own entry, it could not be read on.
    std::vector<SameFile> m_untouched;
};

} // namespace kestrova::archive
