#include "kestrova/archive/StagingWalk.h"

#include <QFileInfo>

namespace kestrova::archive {

using Kind = platform::FolderEntry::Kind;

StagingWalk::StagingWalk(const QString& staging, StagingCopy& copy) : m_copy(copy) {
    enter(staging, QString());
}

void StagingWalk::enter(const QString& folder, const QString& prefix) {
    m_copy.waitUntilFilled(folder);
    std::optional<std::vector<platform::FolderEntry>> entries = platform::folderEntries(folder);
    if (entries)
        m_levels.push_back({folder, prefix, std::move(*entries), 0});
}

std::optional<SourceFile> StagingWalk::next() {
    while (!m_levels.empty()) {
        Level& level = m_levels.back();
        if (level.next == level.entries.size()) {
            if (m_levels.size() > 1)
                m_walked.emplace_back(level.folder, m_given);
            m_levels.pop_back();
            continue;
        }
        const platform::FolderEntry& entry = level.entries[level.next++];
        // Links are never followed, and a FIFO left there could keep a reader waiting forever.
        if (!entry.readable || (entry.kind != Kind::File && entry.kind != Kind::Folder))
            continue;
        const QString path = level.folder + u'/' + entry.name;
        const QString name = level.prefix + entry.name;
        if (entry.kind == Kind::Folder) {
            enter(path, name + u'/'); // level is not used after this
            continue;
        }
        SourceFile file{name, 0, path, m_copy.take(path)};
        // A file the copy did not make (left by an earlier run) is asked for its size.
        file.size = file.copied ? file.copied->status.size : QFileInfo(path).size();
        ++m_given;
        return file;
    }
    return std::nullopt;
}

void StagingWalk::releaseWalkedFolders(std::size_t written) {
    while (!m_walked.empty() && m_walked.front().second <= written) {
        m_copy.removeOnceCopied(m_walked.front().first);
        m_walked.pop_front();
    }
}

} // namespace kestrova::archive
