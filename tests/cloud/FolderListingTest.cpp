/*
 * Checks readListingPage(), which turns the JSON body of one listing page into its folders, a
 * count of all entries, and the cursor for the next page. The bodies are written out here, so no
 * client or service takes part. A page is either read whole or absent; only folders with unusable
 * names are left out without spoiling it.
 */
#include "kestrova/cloud/FolderListing.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using kestrova::cloud::readListingPage;

// Three of the five entries are folders, and they keep the order of the body. The file and the
// deleted entry only add to the count, and the last folder shows that a tag and a name are enough.
TEST(FolderListing, ReadsFoldersInOrderAndCountsEveryEntry) {
    const QByteArray body = R"({"entries": [
        {".tag": "folder", "name": "B", "path_lower": "/b", "path_display": "/B", "id": "id:1"},
        {".tag": "file", "name": "notes.txt", "size": 3},
        {".tag": "deleted", "name": "gone"},
        {".tag": "folder", "name": "a\"q", "id": "id:2"},
        {".tag": "folder", "name": "été"}
    ], "cursor": "c1", "has_more": false})";
    const auto page = readListingPage(body);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->hasMore);
    EXPECT_EQ(page->listing.entryCount, 5);
    // Stops the test here if the number is wrong, since the lines below index the list.
    ASSERT_EQ(page->listing.folders.size(), 3);
    EXPECT_EQ(page->listing.folders[0].text, u"\"B\""_s);
    EXPECT_EQ(page->listing.folders[0].name, u"B"_s);
    // The text keeps the JSON escape and the outer quotes, while the name has both undone: a"q.
    EXPECT_EQ(page->listing.folders[1].text, u"\"a\\\"q\""_s);
    EXPECT_EQ(page->listing.folders[1].name, u"a\"q"_s);
    EXPECT_EQ(page->listing.folders[2].text, u"\"été\""_s);
}

// A folder whose name could not be a local name is never offered: the restore would build paths
// from it. It still counts as an entry.
TEST(FolderListing, FoldersWhoseNameIsNoLocalNameAreNotOffered) {
    const QByteArray body = R"({"entries": [
        {".tag": "folder", "name": "..\\..\\..\\x\\target"},
        {".tag": "folder", "name": "MvBcK 1"},
        {".tag": "folder", "name": ".."},
        {".tag": "folder", "name": "a:b"},
        {".tag": "folder", "name": "tab\tname"},
        {".tag": "folder", "name": "con"},
        {".tag": "folder", "name": "MvBcK 2"}
    ], "cursor": "c1", "has_more": false})";
    const auto page = readListingPage(body);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->listing.entryCount, 7);
    ASSERT_EQ(page->listing.folders.size(), 2);
    EXPECT_EQ(page->listing.folders[0].name, u"MvBcK 1"_s);
    EXPECT_EQ(page->listing.folders[1].name, u"MvBcK 2"_s);
}

TEST(FolderListing, EmptyRootGivesNothingAndCountsZero) {
    const auto page = readListingPage(R"({"entries": [], "cursor": "x", "has_more": false})");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->listing.folders.isEmpty());
    EXPECT_EQ(page->listing.entryCount, 0);
}

// The two values belong together: hasMore says that another request is needed, and the cursor is
// what that request must send.
TEST(FolderListing, MorePagesCarryTheirCursor) {
    const auto page = readListingPage(
        R"({"entries": [{".tag": "folder", "name": "x"}], "cursor": "next", "has_more": true})");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->hasMore);
    EXPECT_EQ(page->cursor, u"next"_s);
    EXPECT_EQ(page->listing.entryCount, 1);
}

TEST(FolderListing, WhatCannotBeReadIsAbsent) {
    // One wrong part makes the whole page absent. The has_more field must be a real boolean, not
    // "false" or 0, and when true it needs a cursor that isn't empty. Entries must be an array of
    // objects with a tag, and a folder's name must be a string. The last body lacks its closing
    // brace.
    const char* bodies[] = {
        "",
        "not json",
        "[]",
        "null",
        R"({"error_summary": "path/not_found/..", "error": {".tag": "path"}})",
        R"({"entries": []})",
        R"({"entries": [], "has_more": "false"})",
        R"({"entries": [], "has_more": 0})",
        R"({"entries": {}, "has_more": false})",
        R"({"has_more": false})",
        R"({"entries": [], "has_more": true})",
        R"({"entries": [], "has_more": true, "cursor": ""})",
        R"({"entries": ["folder"], "has_more": false})",
        R"({"entries": [{"name": "no tag"}], "has_more": false})",
        R"({"entries": [{".tag": "folder"}], "has_more": false})",
        R"({"entries": [{".tag": "folder", "name": 7}], "has_more": false})",
        R"({"entries": [], "has_more": false)",
    };
    for (const char* body : bodies)
        EXPECT_FALSE(readListingPage(body)) << body;
}
