/*
 * Runs containedPath over a table of entry names and compares each result with the relative path
 * expected, or with nullopt where the name must be refused. Only strings are compared and no file
 * is created, so the Windows rules are checked on other systems too.
 */
#include "kestrova/archive/EntryPath.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using kestrova::archive::containedPath;

// Where an entry lands, relative to the target folder, or nothing when it is skipped.
TEST(EntryPath, NamesWindowsReadsAsSomethingElseAreSkipped) {
    // Separators and dot segments are resolved first: "Logs/./a/../b.txt" loses "a", while
    // "Logs/.." comes back to the target folder itself and gives nothing. A device name counts in
    // any segment, whatever its case or extension, hence "NUL/x.txt" and "Con.tar.gz".
    const struct {
        QString name;
        std::optional<QString> path;
    } cases[] = {
        {u"Logs/journal.log"_s, u"Logs/journal.log"_s},
        {u"Logs\\sub\\x.txt"_s, u"Logs/sub/x.txt"_s},
        {u"Logs/./a/../b.txt"_s, u"Logs/b.txt"_s},
        {u"Logs//a/b.txt"_s, u"Logs/a/b.txt"_s},
        {u"Logs/sub/"_s, u"Logs/sub"_s},
        {u"Logs/sub\\"_s, u"Logs/sub"_s},
        {u"Logs/sub//"_s, u"Logs/sub"_s},
        {u"./Logs"_s, u"Logs"_s},
        {u"Logs/.."_s, std::nullopt},
        {u"./"_s, std::nullopt},
        {u"Logs/.hidden"_s, u"Logs/.hidden"_s},
        {u"Logs/a.b.c"_s, u"Logs/a.b.c"_s},
        {u"Logs/CONSOLE.txt"_s, u"Logs/CONSOLE.txt"_s}, // a longer name is no device
        {u"Logs/COM10"_s, u"Logs/COM10"_s},
        {u"Logs/COM0"_s, u"Logs/COM0"_s},
        {u"Logs/xCON"_s, u"Logs/xCON"_s},
        {u"Logs/con"_s, std::nullopt},
        {u"Logs/CON.txt"_s, std::nullopt},
        {u"Logs/Con.tar.gz"_s, std::nullopt},
        {u"Logs/con .txt"_s, std::nullopt},
        {u"prn"_s, std::nullopt},
        {u"AUX.log"_s, std::nullopt},
        {u"nul"_s, std::nullopt},
        {u"Logs/COM1"_s, std::nullopt},
        {u"Logs/com9.x"_s, std::nullopt},
        {u"Logs/LPT1"_s, std::nullopt},
        {u"Logs/lpt9.txt"_s, std::nullopt},
        {u"NUL/x.txt"_s, std::nullopt},
        {u"Logs/a:b"_s, std::nullopt},
        {u"Logs/x\u001Fy"_s, std::nullopt},
        {u"Logs/x\ny"_s, std::nullopt},
        {u"Logs/x."_s, std::nullopt},
        {u"Logs/x "_s, std::nullopt},
        {u"Logs./x"_s, std::nullopt},
        {u"Logs /x"_s, std::nullopt},
        {u"../x"_s, std::nullopt},
        {u"C:x"_s, std::nullopt},
        {u"/x"_s, std::nullopt},
    };
    // A skipped row matches only nullopt, so an empty path would fail it. EXPECT lets the
    // remaining rows run after a mismatch, and the printed name tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(containedPath(c.name), c.path) << c.name.toStdString();
}
