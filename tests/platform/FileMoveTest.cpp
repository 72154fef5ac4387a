/*
 * Checks moveFile and moveFolder on real files, in a temporary folder the fixture gives each test
 * afresh. Failures are compared as text: the helper turns a thrown Error into its message, and an
 * empty string stands for a move that went through. The expected messages are French and name the
 * source with the system's own separators. The second fixture builds on the first: its set-up
 * writes a source and opens it through HeldFile before the test body runs, so the move meets a
 * file in use, and its tests are skipped where the system lets a held file be renamed.
 */
#include "kestrova/platform/FileMove.h"

#include "kestrova/platform/Error.h"

#include "SystemFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using kestrova::platform::Error;
using kestrova::platform::moveFile;
using kestrova::platform::moveFolder;
using kestrova::testing::HeldFile;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;

namespace {

class FileMove : public testing::Test {
protected:
    QTemporaryDir m_dir;
    QString at(const QString& name) const { return m_dir.filePath(name); }
    // As the message names it: with the system's own separators.
    QString shown(const QString& name) const { return QDir::toNativeSeparators(at(name)); }

    // The message of the error the move throws; empty when it throws none.
    QString failureOf(const QString& source, const QString& destination) {
        // Catches Error alone, so an exception of another type fails the test instead of passing
        // for a message.
        try {
            moveFile(source, destination);
        } catch (const Error& error) {
            return error.message();
        }
        return {};
    }
};

} // namespace

TEST_F(FileMove, MovesTheFileIntoAnotherFolder) {
    writeFile(at(u"a/source.zip"_s), "archive");
    QDir().mkpath(at(u"b"_s));
    moveFile(at(u"a/source.zip"_s), at(u"b/source.zip"_s));
    EXPECT_FALSE(QFileInfo::exists(at(u"a/source.zip"_s)));
    EXPECT_EQ(readFile(at(u"b/source.zip"_s)), "archive");
}

TEST_F(FileMove, RefusesAndLeavesBothFilesWhenTheDestinationExists) {
    writeFile(at(u"source"_s), "new");
    writeFile(at(u"destination"_s), "old");
    // The two contents differ, so an overwrite would show as "new" read from the destination
    // further down.
    EXPECT_EQ(failureOf(at(u"source"_s), at(u"destination"_s)),
              u"Impossible de déplacer le fichier \"%1\". Impossible de créer un fichier déjà "
              u"existant."_s.arg(shown(u"source"_s)));
    EXPECT_EQ(readFile(at(u"source"_s)), "new");
    EXPECT_EQ(readFile(at(u"destination"_s)), "old");
}

TEST_F(FileMove, AMissingSourceOrAFolderIsAnError) {
    EXPECT_EQ(
        failureOf(at(u"missing"_s), at(u"destination"_s)),
        u"Impossible de déplacer le fichier \"%1\". Le fichier spécifié est introuvable."_s.arg(
            shown(u"missing"_s)));
    QDir().mkpath(at(u"folder"_s));
    // Asks only that some error comes, since the reason given for a folder is not fixed here; the
    // checks after it show the folder was not moved before the failure.
    EXPECT_FALSE(failureOf(at(u"folder"_s), at(u"destination"_s)).isEmpty());
    EXPECT_TRUE(QFileInfo(at(u"folder"_s)).isDir());
    EXPECT_FALSE(QFileInfo::exists(at(u"destination"_s)));
}

// A folder moves with all it holds, never over what is there, and only a folder moves so.
TEST_F(FileMove, AFolderMovesWholeOnlyWhereNothingIs) {
    writeFile(at(u"staged/a/b.txt"_s), "b");
    writeFile(at(u"taken/old.txt"_s), "old");
    writeFile(at(u"file"_s), "a file");
    // Does for moveFolder what failureOf does for moveFile. The last return spells out QString
    // because a lambda's return type is deduced, and a bare {} would give nothing to deduce it
    // from.
    const auto folderFailure = [](const QString& source, const QString& destination) {
        try {
            moveFolder(source, destination);
        } catch (const Error& error) {
            return error.message();
        }
        return QString();
    };
    // This refused move has to leave "staged" whole, since the same folder is moved for good at
    // the end of the test.
    EXPECT_TRUE(
        folderFailure(at(u"staged"_s), at(u"taken"_s))
            .startsWith(u"Impossible de déplacer le fichier \"%1\"."_s.arg(shown(u"staged"_s))));
    EXPECT_EQ(readFile(at(u"taken/old.txt"_s)), "old");
    EXPECT_FALSE(folderFailure(at(u"file"_s), at(u"moved file"_s)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(at(u"moved file"_s)));
    EXPECT_EQ(folderFailure(at(u"staged"_s), at(u"placed"_s)), QString());
    EXPECT_EQ(readFile(at(u"placed/a/b.txt"_s)), "b");
    EXPECT_FALSE(QFileInfo::exists(at(u"staged"_s)));
}

namespace {

// Another program (Mirovel, an antivirus) may hold the source without sharing it.
class HeldFileMove : public FileMove {
protected:
    // A skip or a failed assertion in SetUp keeps the test body from running, so the tests below
    // may use m_held without asking whether it is set.
    void SetUp() override {
        if (!kestrova::testing::SystemHoldsFiles)
            GTEST_SKIP() << "Linux lets every program rename a file another one holds open";
        writeFile(at(u"source"_s), "held");
        m_held.emplace(at(u"source"_s));
        ASSERT_TRUE(m_held->held());
    }

    // Optional because the file must be written before it can be held. As a member of the derived
    // class it is destroyed before m_dir, so the file is let go of before its folder is removed.
    std::optional<HeldFile> m_held;
};

} // namespace

// The move is tried again for a moment; when the file stays held both are left as they were.
TEST_F(HeldFileMove, AFileHeldByAnotherProgramIsLeftAsItWasAndSaidSo) {
    // The move runs on the thread that owns the hold, so nothing can release the file while it
    // tries again.
    const QString failure = failureOf(at(u"source"_s), at(u"destination"_s));
    EXPECT_TRUE(
        failure.startsWith(u"Impossible de déplacer le fichier \"%1\"."_s.arg(shown(u"source"_s))))
        << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(at(u"destination"_s)));
    // The hold ends before the source is read back, or readFile could be refused by it as well.
    m_held->release();
    EXPECT_EQ(readFile(at(u"source"_s)), "held");
}

TEST_F(HeldFileMove, AFileLetGoOfWithinAMomentIsMoved) {
    // Lets go of the file 150 ms after the thread starts, while the move is being tried on this
    // one. The test passes only if the attempts go on at least that long.
    std::unique_ptr<QThread> releaser(QThread::create([&] {
        QThread::msleep(150);
        m_held->release();
    }));
    releaser->start();
    const QString failure = failureOf(at(u"source"_s), at(u"destination"_s));
    // The thread works on m_held, and a QThread must not be destroyed while it runs, so it is
    // waited for before anything can end the test.
    releaser->wait();
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(readFile(at(u"destination"_s)), "held");
}
