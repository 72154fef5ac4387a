/*
 * Checks how a path typed in any letter case is mapped to the spelling found on disk. The free
 * functions are given a folder and a name or path, while a NameResolver is built on a base folder
 * and answers later questions from listings it has already read. Because of those listings, a test
 * that creates a file after the resolver has looked must pass the path to created() before asking
 * again.
 */
#include "kestrova/platform/NameLookup.h"

#include "PosixCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::findNameIgnoringCase;
using kestrova::platform::resolveIgnoringCase;

TEST(NameLookup, ResolvesEachComponentIgnoringCaseAndKeepsMissingSpelling) {
    QTemporaryDir dir;
    const QString base = dir.path();
    QDir().mkpath(base + u"/Patients/Cat0"_s);
    kestrova::testing::writeFile(base + u"/Index.inf"_s, "i");

    struct Case {
        QString relative;
        QString expected;
    };
    // Backslashes separate components too, and a leading one adds nothing: \patients\Cat0\Cmt
    // gives /Patients/Cat0/Cmt, where Cmt is missing and keeps its spelling. In missing/patients
    // the second part stays in lower case although Patients exists in the base, since it is looked
    // for below missing and not in the base.
    const Case cases[] = {
        {u"index.inf"_s, u"/Index.inf"_s},
        {u"Index.inf"_s, u"/Index.inf"_s},
        {u"\\patients\\Cat0\\Cmt"_s, u"/Patients/Cat0/Cmt"_s},
        {u"patients/cat0"_s, u"/Patients/Cat0"_s},
        {u"backup"_s, u"/backup"_s},
        {u"missing/patients"_s, u"/missing/patients"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveIgnoringCase(base, c.relative), base + c.expected)
            << c.relative.toStdString();
}

TEST(NameLookup, PrefersTheExactSpellingWhenSeveralMatch) {
    KESTROVA_SKIP_ON_WINDOWS("its file systems ignore letter case: index.inf and INDEX.inf are "
                             "one file there");
    QTemporaryDir dir;
    kestrova::testing::writeFile(dir.filePath(u"INDEX.inf"_s), "upper");
    kestrova::testing::writeFile(dir.filePath(u"index.inf"_s), "lower");
    EXPECT_EQ(findNameIgnoringCase(dir.path(), u"index.inf"_s), u"index.inf"_s);
    // QString compares null and empty as equal, so this accepts either for a name that is not
    // found.
    EXPECT_EQ(findNameIgnoringCase(dir.path(), u"absent.inf"_s), QString());
}

TEST(NameLookup, ResolverKeepsItsListingsUpToDateWithWhatItsUserCreates) {
    QTemporaryDir dir;
    const QString base = dir.path();
    QDir().mkpath(base + u"/Patients/Cat0"_s);
    kestrova::platform::NameResolver names(base);

    // The miss reads Cat0's listing once; what is created afterwards is found through created().
    const QString note = names.resolve(u"patients/cat0/Note.txt"_s);
    EXPECT_EQ(note, base + u"/Patients/Cat0/Note.txt"_s);
    kestrova::testing::writeFile(note, "n");
    names.created(note);
    EXPECT_EQ(names.resolve(u"PATIENTS/CAT0/NOTE.TXT"_s), note);

    // None of the three components exists yet, so the path comes back as asked, and writing to it
    // creates both folders along with the file.
    const QString log = names.resolve(u"logs/2024/a.log"_s);
    EXPECT_EQ(log, base + u"/logs/2024/a.log"_s);
    kestrova::testing::writeFile(log, "a");
    names.created(log);
    // created() was given only the file, yet Logs now resolves to logs: the folders on its path
    // were recorded too. b.log does not exist and keeps its spelling.
    EXPECT_EQ(names.resolve(u"Logs/2024/b.log"_s), base + u"/logs/2024/b.log"_s);
    EXPECT_EQ(names.resolve(u"LOGS\\2024\\A.LOG"_s), log);
    // The free function does not go through the resolver, so it confirms that the recorded names
    // agree with the disk.
    EXPECT_EQ(resolveIgnoringCase(base, u"LOGS\\2024\\A.LOG"_s), log);
}

TEST(NameLookup, ResolverTellsWhatExistsFromItsListingsAndWhatItsUserCreated) {
    QTemporaryDir dir;
    const QString base = dir.path();
    QDir().mkpath(base + u"/Patients/Cat0"_s);
    kestrova::testing::writeFile(base + u"/Patients/Cat0/Note.txt"_s, "n");
    kestrova::platform::NameResolver names(base);

    EXPECT_TRUE(names.exists(names.resolve(u"patients/cat0/note.txt"_s)));
    EXPECT_TRUE(names.exists(names.resolve(u"patients/cat0"_s)));
    const QString missing = names.resolve(u"patients/cat0/autre.txt"_s);
    EXPECT_FALSE(names.exists(missing));
    const QString below = names.resolve(u"logs/2024/a.log"_s);
    EXPECT_FALSE(names.exists(below));

    kestrova::testing::writeFile(below, "a");
    names.created(below);
    EXPECT_TRUE(names.exists(below));
    // This folder was never passed to created() itself; it is known from the path of a.log.
    EXPECT_TRUE(names.exists(QString(base + u"/logs/2024"_s)));
    EXPECT_FALSE(names.exists(names.resolve(u"logs/2024/b.log"_s)));
    EXPECT_FALSE(names.exists(missing)) << "created names only";
}

// Of the spellings of one name that its user created, the first answers for the others, whether
// or not it is the name's case-folded form; each is still found as it is spelled.
TEST(NameLookup, ResolverAnswersWithTheFirstSpellingOfAName) {
    QTemporaryDir dir;
    const QString base = dir.path();
    struct Case {
        QStringList spellings;
        QString asked;
        QString first;
    };
    const Case cases[] = {
        {{u"INDEX.inf"_s, u"index.inf"_s}, u"iNDEX.INF"_s, u"INDEX.inf"_s},
        {{u"index.inf"_s, u"INDEX.inf"_s}, u"iNDEX.INF"_s, u"index.inf"_s},
        {{u"Index.inf"_s, u"INDEX.inf"_s}, u"iNDEX.INF"_s, u"Index.inf"_s},
        {{u"Élodie.txt"_s, u"élodie.txt"_s}, u"éLODIE.TXT"_s, u"Élodie.txt"_s},
        {{u"élodie.txt"_s, u"ÉLODIE.txt"_s}, u"Élodie.TXT"_s, u"élodie.txt"_s},
    };
    // Each case gets a fresh resolver, so names recorded by one case cannot answer for the next.
    // No file is written: Nouveau and what it holds are known through created() alone, which lets
    // spellings differing only in case stand side by side on every file system.
    for (const auto& [spellings, asked, first] : cases) {
        kestrova::platform::NameResolver names(base);
        const QString folder = names.resolve(u"Nouveau"_s);
        for (const QString& spelling : spellings)
            names.created(folder + u'/' + spelling);
        EXPECT_EQ(names.resolve(u"nouveau/"_s + asked), folder + u'/' + first)
            << spellings.join(u", "_s).toStdString();
        for (const QString& spelling : spellings)
            EXPECT_EQ(names.resolve(u"Nouveau/"_s + spelling), folder + u'/' + spelling);
    }
}
