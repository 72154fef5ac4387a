#include "kestrova/archive/StagedFolders.h"

#include "kestrova/archive/TemporaryName.h"
#include "kestrova/platform/Error.h"
#include "kestrova/platform/FileAttributes.h"
#include "kestrova/platform/FileMove.h"
#include "kestrova/platform/FileReplace.h"
#include "kestrova/platform/FolderCreate.h"
#include "kestrova/platform/FolderDelete.h"
#include "kestrova/platform/FolderEntries.h"
#include "kestrova/platform/NameLookup.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::archive {

using platform::Error;
using platform::FolderEntry;

namespace {

// A function, not a global: other globals ask for the pattern while the program starts.
QString prefix() {
    return u"~restauration-dossier-"_s;
}

// Every file below folder is reported gone, for reason.
void lose(const QString& folder, const QString& path, const QString& reason,
          std::vector<SkippedEntry>& lost) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        lost.push_back({path + it.next().mid(folder.size()), reason});
}

void moveInto(const QString& from, const QString& path, std::vector<SkippedEntry>& lost);

// Moves the folder from to path in one step or, where the system refuses that, item by item into
// a folder at path: one there already, or made for them.
void placeFolder(const QString& from, const QString& path, std::vector<SkippedEntry>& lost) {
    QString reason;
    try {
        platform::moveFolder(from, path);
        return;
    } catch (const Error& error) {
        reason = error.message();
    }
    // Never written through, as the extraction never writes through one.
    if (platform::isLinkOrJunction(path))
        return lose(from, path, skipreason::throughALink(), lost);
    if (!QFileInfo::exists(path)) {
        try {
            platform::createFolder(path);
        } catch (const Error& error) {
            return lose(from, path, error.message(), lost);
        }
    }
    if (!QFileInfo(path).isDir())
        return lose(from, path, reason, lost); // a file in the way
    moveInto(from, path, lost);
}

void moveInto(const QString& from, const QString& path, std::vector<SkippedEntry>& lost) {
    for (const FolderEntry& entry :
         platform::folderEntries(from).value_or(std::vector<FolderEntry>{})) {
        const QString source = from + u'/' + entry.name;
        const QString target = path + u'/' + entry.name;
        if (entry.kind == FolderEntry::Kind::Folder) {
            placeFolder(source, target, lost);
            continue;
        }
        try {
            platform::replaceFile(source, target);
        } catch (const Error& error) {
            lost.push_back({target, error.message()});
        }
    }
}

} // namespace

StagedFolders::StagedFolders(QString base) : m_base(std::move(base)) {}

StagedFolders::~StagedFolders() {
    try {
        putInPlace();
    } catch (...) {
        // The extraction's own failure is the one said.
    }
}

QString StagedFolders::temporaryNames() {
    return prefix() + u'*' + temporarySuffix();
}

StagedFolders::Place StagedFolders::placeOf(const QString& path, bool isFolder,
                                            const platform::NameResolver& names) {
    const qsizetype start = m_base.size() + 1;
    qsizetype end = path.indexOf(u'/', start);
    if (end < 0) {
        if (!isFolder)
            return {path}; // a file of the base folder itself
        end = path.size();
    }
    const QStringView name = QStringView(path).sliced(start, end - start);
    qsizetype index = m_decided.value(platform::TextKey::viewed(name), -2);
    if (index == -2) {
        index = stage(path.left(end), name, names);
        m_decided.insert(platform::TextKey::kept(name.toString()), index);
    }
    if (index < 0)
        return {path};
    const QString& place = m_staged[std::size_t(index)].place;
    QString staged;
    staged.reserve(place.size() + path.size() - end);
    staged.append(place).append(QStringView(path).sliced(end));
    return {staged, true};
}

// A folder that is there already, or whose temporary name is taken, is written into as it is.
qsizetype StagedFolders::stage(const QString& path, QStringView name,
                               const platform::NameResolver& names) {
    if (names.exists(path))
        return -1;
    QString place = m_base + u'/' + prefix() + name + temporarySuffix();
    if (!QDir().mkdir(place))
        return -1;
    m_staged.push_back({path, std::move(place)});
    return qsizetype(m_staged.size()) - 1;
}

QString StagedFolders::pathOf(const QString& place) const {
    for (const Folder& folder : m_staged) {
        if (place.startsWith(folder.place) &&
            (place.size() == folder.place.size() || place[folder.place.size()] == u'/'))
            return folder.path + QStringView(place).sliced(folder.place.size());
    }
    return place;
}

std::vector<SkippedEntry> StagedFolders::putInPlace() {
    std::vector<SkippedEntry> lost;
    for (const Folder& folder : std::exchange(m_staged, {})) {
        placeFolder(folder.place, folder.path, lost);
        platform::deleteFolder(folder.place); // what could not move, if anything
    }
    return lost;
}

} // namespace kestrova::archive
