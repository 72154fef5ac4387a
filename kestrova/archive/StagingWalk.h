#pragma once

#include "kestrova/archive/StagingCopy.h"
#include "kestrova/archive/ZipWriter.h"
#include "kestrova/platform/FolderEntries.h"

#include <QString>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova::archive {

// The files of the staging tree in the archive's order: depth first, each folder's entries in the
// order the file system lists them, a subfolder's files at the place of its name. A folder is
// listed once the copy has filled it, so the walk follows the copy as closely as it can.
class StagingWalk {
public:
    StagingWalk(const QString& staging, StagingCopy& copy);

    // The next file, with what the copy kept of it; nothing once the tree is walked.
    std::optional<SourceFile> next();
    // Hands to the copy, for removal with what they still hold, the folders walked whose files are
    // all among the first written ones. What cannot be removed goes with the staging folder.
    void releaseWalkedFolders(std::size_t written);

private:
    struct Level {
        QString folder;
        QString prefix; // the entry names' start: the folder relative to the staging folder
        std::vector<platform::FolderEntry> entries;
        std::size_t next = 0;
    };

    void enter(const QString& folder, const QString& prefix);

    StagingCopy& m_copy;
    std::vector<Level> m_levels;
    std::size_t m_given = 0;
    std::deque<std::pair<QString, std::size_t>> m_walked; // and the files given before its end
};

} // namespace kestrova::archive
