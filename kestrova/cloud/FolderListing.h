#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrova::cloud {

// One folder of a listing: what the online list shows, and the exact name that later requests use
// (never the shown text with its quotes stripped).
struct ListedFolder {
    QString text; // the JSON text of the name, between double quotes
    QString name;
};

// A whole listing of a folder, every page of it.
struct FolderListing {
    // The folders only, in the order of the answer; those whose name is no usable local name
    // (isUsableOnlineName) left out.
    QList<ListedFolder> folders;
    qsizetype entryCount = 0; // every entry: folders, files and deleted entries
};

// One page of a listing answer.
struct ListingPage {
    FolderListing listing;
    bool hasMore = false;
    QString cursor; // where the next page starts; present whenever hasMore is true
};

// Reads one page: an object whose "has_more" is the literal false or true (then with a "cursor"
// text), and whose "entries" is an array of objects that each have ".tag" and, for a folder, a
// text "name". Absent for anything else: an error document, a body that is not JSON, a field
// missing or of the wrong kind.
std::optional<ListingPage> readListingPage(const QByteArray& body);

} // namespace kestrova::cloud
