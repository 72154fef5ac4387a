#pragma once

#include "kestrova/archive/StagingCopy.h"
#include "kestrova/archive/ZipWriter.h"

#include <QString>

#include <deque>
#include <optional>
#include <utility>

namespace kestrova::archive {

// The files of the staging tree in the archive's order, which is the copy's: each folder's own
// files, then its subfolders' trees, exactly as the copy's record gives them. Nothing is listed:
// what the copy did not make is not archived, and what it made is never missed.
class StagingWalk {
public:
    StagingWalk(const QString& staging, StagingCopy& copy);

    // The next file, with what the copy kept of it; nothing once the copy has ended and all it
    // made was given. Throws the copy's error.
    std::optional<SourceFile> next();
    // Hands to the copy, for removal with what they still hold, the folders copied whose files are
    // all among the first written ones. What cannot be removed goes with the staging folder.
    void releaseWalkedFolders(std::size_t written);

private:
    const QString m_staging;
    StagingCopy& m_copy;
    std::size_t m_given = 0;
    std::deque<std::pair<QString, std::size_t>> m_walked; // and the files given before its end
};

} // namespace kestrova::archive
