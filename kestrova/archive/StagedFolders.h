#pragma once

#include "kestrova/archive/SkippedEntry.h"
#include "kestrova/platform/TextKey.h"

#include <QHash>
#include <QString>

#include <vector>

namespace kestrova::platform {
class NameResolver;
}

namespace kestrova::archive {

// The folders of the base folder that an extraction makes, as a restore onto a new machine makes
// them all. Each is made under a temporary name beside its own and its files are written straight
// under their names, none staged and renamed on its own; the folder takes its name once all of
// them are written. Until then nothing of it stands under the data tree's names, and a crash
// leaves it whole to the clean-up at start.
class StagedFolders {
public:
    explicit StagedFolders(QString base);
    // When the extraction fails, what is staged takes its name all the same, as the files written
    // before a failure stay; what cannot is left to the clean-up at start.
    ~StagedFolders();
    StagedFolders(const StagedFolders&) = delete;
    StagedFolders& operator=(const StagedFolders&) = delete;

    // A wildcard pattern that every staged folder's name matches.
    static QString temporaryNames();

    struct Place {
        QString path;        // where the item is written
        bool staged = false; // inside a staged folder
    };
    // Where the item at path, a result of names.resolve below the base folder, is written. The
    // first item met in a folder of the base folder that does not exist stages that folder.
    Place placeOf(const QString& path, bool isFolder, const platform::NameResolver& names);
    // The data tree's path of what was written at place.
    QString pathOf(const QString& place) const;

    // Gives each staged folder its name. Where a folder of that name was made meanwhile, or the
    // system will not move the folder, what it holds moves item by item, each file over its own.
    // Returns what could not move, by its data tree's path, with the reason: it is gone.
    std::vector<SkippedEntry> putInPlace();

private:
    struct Folder {
        QString path;  // its own
        QString place; // its temporary one
    };

    qsizetype stage(const QString& path, QStringView name, const platform::NameResolver& names);

    QString m_base;
    QHash<platform::TextKey, qsizetype> m_decided; // the index in m_staged, -1 for none
    std::vector<Folder> m_staged;
};

} // namespace kestrova::archive
