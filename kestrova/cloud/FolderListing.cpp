/*
 * Parses one JSON page of an online folder listing, first the paging fields, then the entries. A
 * malformed part anywhere it looks refuses the whole page, so no partly read page is returned.
 */
#include "kestrova/cloud/FolderListing.h"

#include "kestrova/cloud/JsonText.h"
#include "kestrova/cloud/OnlineName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::cloud {

std::optional<ListingPage> readListingPage(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();

    const QJsonValue hasMore = root.value("has_more"_L1);
    const QJsonValue entries = root.value("entries"_L1);
    if (!hasMore.isBool() || !entries.isArray())
        return std::nullopt;
    ListingPage page;
    page.hasMore = hasMore.toBool();
    if (page.hasMore) {
        const QJsonValue cursor = root.value("cursor"_L1);
        // An empty cursor is refused like a missing one: has_more promises a next page, and this
        // text is what locates it.
        if (!cursor.isString() || cursor.toString().isEmpty())
            return std::nullopt;
        page.cursor = cursor.toString();
    }

    const QJsonArray array = entries.toArray();
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject entry = value.toObject();
        const QJsonValue tag = entry.value(".tag"_L1);
        // A tag that is present but not text passes, and counts as an entry that is no folder.
        if (tag.isUndefined())
            return std::nullopt;
        if (tag.isString() && tag.toString() == "folder"_L1) {
            const QJsonValue name = entry.value("name"_L1);
            if (!name.isString())
                return std::nullopt;
            // Never offered: the restore makes local paths of it.
            if (!isUsableOnlineName(name.toString()))
                continue;
            page.listing.folders.append({jsonText(name.toString()), name.toString()});
        }
    }
    // Taken from the raw array, so two usable folders, one left out for its name and two files
    // give 5 entries but 2 folders.
    page.listing.entryCount = array.size();
    return page;
}

} // namespace kestrova::cloud
