/*
 * Turns the copy's record into the files to archive and hands finished folders back for removal.
 * next notes each finished folder with the count of files given so far, which releaseWalkedFolders
 * compares with the count written.
 */
#include "kestrova/archive/StagingWalk.h"

namespace kestrova::archive {

StagingWalk::StagingWalk(const QString& staging, StagingCopy& copy)
    : m_staging(staging), m_copy(copy) {}

std::optional<SourceFile> StagingWalk::next() {
    while (std::optional<StagingCopy::Made> made = m_copy.next()) {
        if (!made->file) {
            m_walked.emplace_back(std::move(made->folder), m_given);
            continue;
        }
        const QString path = made->file->path;
        const qint64 size = made->file->status.size;
        ++m_given;
        // The extra 1 drops the slash after the staging path.
        return SourceFile{path.mid(m_staging.size() + 1), size, path, std::move(made->file)};
    }
    return std::nullopt;
}

void StagingWalk::releaseWalkedFolders(std::size_t written) {
    // The counts never fall from front to back, so the first folder still waiting ends the loop.
    while (!m_walked.empty() && m_walked.front().second <= written) {
        m_copy.removeOnceCopied(m_walked.front().first);
        m_walked.pop_front();
    }
}

} // namespace kestrova::archive
