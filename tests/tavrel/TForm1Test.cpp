/*
 * Drives the window with mouse and keys as a user does, then checks the boxes, the dialogs and the
 * bytes of ValFt.inf. A test first prepares the file, because the window loads it while being
 * created, and then calls start(), which installs the dialog script and opens the window. Typing
 * and clicking change the boxes, and rebuild() writes them back to the file, which is compared
 * with bytes from recordBytes(). Parameterised suites cover values that must survive the way
 * through text, files that do not load and boxes that do not convert. A death test covers the
 * dialog answer that ends the program.
 */
#include "tavrel/PRINC.h"

#include "RecordBytes.h"
#include "TestFiles.h"
#include "tavrel/MessageDialog.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using kestrova::testing::readFile;
using kestrova::testing::writeFile;
using tavrel::MessageDialog;
using tavrel::NumberFormat;
using tavrel::TForm1;
using tavrel::testing::recordBytes;

namespace {

// A fixed comma keeps the tests independent of the locale of the machine.
const NumberFormat french{u','};
const char* const half = "00 00 00 00 00 00 00 80 FE 3F";
const QString rebuilt = u"Fichier ValFt.inf reconstruit"_s;

// One run of Tavrel in a folder of its own, with its dialogs answered in advance.
class Tavrel : public ::testing::Test {
protected:
    QString recordPath() const { return m_folder.filePath(u"ValFt.inf"_s); }

    void start(std::deque<MessageDialog::Answer> answers = {}, NumberFormat format = french) {
        // The script must be in place before the window is made, since loading the record in the
        // constructor can already show an error.
        m_dialogs = std::make_unique<MessageDialog::Script>(std::move(answers));
        m_window = std::make_unique<TForm1>(m_folder.path(), format);
        m_window->show();
        // Simulated clicks need a window that is laid out and on screen. ASSERT_TRUE also obliges
        // this function to return void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Looks the box up by its object name; findChild gives null when no child bears it.
    QLineEdit* edit(const char16_t* name) const {
        return m_window->findChild<QLineEdit*>(QString::fromUtf16(name));
    }
    QListWidget* list() const { return m_window->findChild<QListWidget*>(u"ListBox1"_s); }
    QPushButton* button() const { return m_window->findChild<QPushButton*>(u"Button1"_s); }

    QStringList boxes() const {
        return {edit(u"Edit1")->text(), edit(u"Edit2")->text(), edit(u"Edit3")->text()};
    }

    // An item view takes its mouse events on the viewport, and visualItemRect gives coordinates of
    // that same widget.
    void clickItem(int row) const {
        QListWidget* box = list();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                          box->visualItemRect(box->item(row)).center());
    }

    // Goes through key events rather than setText, so the box treats the text as user input.
    // Deleting the selection first means that an empty text leaves the box empty.
    void type(const char16_t* name, const QString& text) const {
        QLineEdit* box = edit(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    void rebuild() const { QTest::mouseClick(button(), Qt::LeftButton); }

    // The dialogs shown so far, errors marked with "error: ".
    QStringList dialogs() const {
        QStringList texts;
        for (const MessageDialog::Shown& shown : m_dialogs->shown())
            texts << (shown.isError ? u"error: "_s : QString()) + shown.text;
        return texts;
    }

    // Members are destroyed in reverse order: the window goes first, while its dialog script and
    // its folder still exist.
    QTemporaryDir m_folder;
    std::unique_ptr<MessageDialog::Script> m_dialogs;
    std::unique_ptr<TForm1> m_window;
};

TEST_F(Tavrel, ShowsTheRecordWithTheFirstUnitSelected) {
    writeFile(recordPath(), recordBytes(12, half, 5, '\0'));
    start();
    EXPECT_EQ(boxes(), (QStringList{u"12"_s, u"0,5"_s, u"5"_s}));
    EXPECT_EQ(list()->count(), 10);
    // The list labels have a full stop even where the boxes show a decimal comma.
    EXPECT_EQ(list()->item(7)->text(), u"0.7"_s);
    ASSERT_EQ(list()->selectedItems().size(), 1);
    // The first unit is selected although the record holds 5: the selection does not follow
    // UNITEDEC.
    EXPECT_EQ(list()->selectedItems().front()->text(), u"0.0"_s);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(Tavrel, ShowsTheDecimalSeparatorOfTheUsersLocale) {
    writeFile(recordPath(), recordBytes(12, half, 5, '\0'));
    const kestrova::testing::ScopedLocale locale("fr_FR.UTF-8");
    ASSERT_TRUE(locale.ok());
    // The format is read from the locale in force at this moment, so the locale has to be set
    // before.
    start({}, NumberFormat::fromCurrentLocale());
    EXPECT_EQ(edit(u"Edit2")->text(), u"0,5"_s);
}

TEST_F(Tavrel, ClickingAUnitPutsItsIndexIntoEdit3) {
    writeFile(recordPath(), recordBytes(12, half, 5, '\0'));
    start();
    clickItem(7);
    EXPECT_EQ(edit(u"Edit3")->text(), u"7"_s);
    // A click on the item already selected counts as well.
    edit(u"Edit3")->clear();
    // The box was emptied just before, so the 7 can only come from this second click.
    clickItem(7);
    EXPECT_EQ(edit(u"Edit3")->text(), u"7"_s);
    // So does a change of selection by the keyboard.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(edit(u"Edit3")->text(), u"8"_s);
}

// A selection dragged across the list sets the unit once the button is released, as a click does.
// The mouse goes through the window, as the system's mouse does.
TEST_F(Tavrel, DraggingTheSelectionPutsItsIndexIntoEdit3) {
    writeFile(recordPath(), recordBytes(12, half, 5, '\0'));
    start();
    QWindow* window = m_window->windowHandle();
    // Events sent to the window need its coordinates, so the centre of the row is mapped from the
    // viewport.
    const auto at = [&](int row) {
        return list()->viewport()->mapTo(m_window.get(),
                                         list()->visualItemRect(list()->item(row)).center());
    };
    QTest::mousePress(window, Qt::LeftButton, {}, at(2));
    for (int row = 3; row <= 6; ++row)
        QTest::mouseMove(window, at(row));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(6));
    // The row shows that the list followed the drag, and the box below shows that the release
    // passed it on.
    EXPECT_EQ(list()->currentRow(), 6);
    EXPECT_EQ(edit(u"Edit3")->text(), u"6"_s);

    // A click through the window sets the unit as before.
    QTest::mouseClick(window, Qt::LeftButton, {}, at(1));
    EXPECT_EQ(edit(u"Edit3")->text(), u"1"_s);
}

// Long values show from their beginning: the cursor of each box is at the start once the record
// is loaded, so the box is not scrolled to the value's end.
TEST_F(Tavrel, BoxesShowTheBeginningOfLongValues) {
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied. It gives 11 characters in the outer boxes, and the middle one
    // gets 20.
    writeFile(recordPath(),
              recordBytes(-2147483647 - 1, "DE D9 5A C0 F0 2D 74 81 F2 3F", -2147483647 - 1, '\0'));
    start();
    EXPECT_EQ(boxes(),
              (QStringList{u"-2147483648"_s, u"0,000123456789012345"_s, u"-2147483648"_s}));
    for (const char16_t* name : {u"Edit1", u"Edit2", u"Edit3"}) {
        QLineEdit* box = edit(name);
        EXPECT_EQ(box->cursorPosition(), 0) << QString::fromUtf16(name).toStdString();
        // The start of the text is at the left edge of the box, not scrolled out of sight.
        const int cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // The cursor position alone says nothing about scrolling: in a scrolled box the start of
        // the text would have a negative x.
        EXPECT_GE(cursor, 0) << QString::fromUtf16(name).toStdString();
        // Less than the width of one digit from the edge, which leaves room for the margin of the
        // box.
        EXPECT_LT(cursor, box->fontMetrics().horizontalAdvance(u'0'))
            << QString::fromUtf16(name).toStdString();
    }
}

TEST_F(Tavrel, ClickingTheOnlySelectedItemWithControlLeavesNoneSelected) {
    writeFile(recordPath(), recordBytes(12, half, 5, '\0'));
    start();
    // Control toggles the item under the mouse, and row 0 is the one selected at the start.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list()->visualItemRect(list()->item(0)).center());
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    // With no item selected the box gets -1; it does not keep the 5 loaded from the record.
    EXPECT_EQ(edit(u"Edit3")->text(), u"-1"_s);
}

struct Unchanged {
    const char* name;
    const char* partieDec;
    const char16_t* shown;
};

void PrintTo(const Unchanged& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one of Tavrel.
class RebuildUnchanged : public Tavrel, public ::testing::WithParamInterface<Unchanged> {};

// Values of up to 15 significant digits come back from their text unchanged, gap bytes included.
TEST_P(RebuildUnchanged, WritesBackTheSameBytes) {
    // The integers sit at both ends of the 32-bit range, so a narrower or unsigned conversion
    // would show.
    QByteArray record = recordBytes(-2147483647 - 1, GetParam().partieDec, 2147483647, '\0');
    // Bytes 4 to 15 become C1 to CC, each different, so gap bytes that are moved or swapped are
    // noticed as well as lost ones.
    for (int i = 0; i < 12; ++i)
        record[4 + i] = char(0xC1 + i);
    // Bytes 26 and 27 are the second gap, between the ten-byte value and the last integer.
    record[26] = '\x5E';
    record[27] = '\xF0';
    writeFile(recordPath(), record);
    start();
    EXPECT_EQ(edit(u"Edit2")->text(), QString::fromUtf16(GetParam().shown));
    rebuild();
    // Nothing was typed, so each number went from bytes to text and back, while the gaps had to be
    // kept from loading.
    EXPECT_EQ(readFile(recordPath()), record);
    EXPECT_EQ(dialogs(), QStringList{rebuilt});
}

// 0,1 has no finite binary form: its mantissa is rounded up to end in CD, and converting the text
// must round the same way. Negative zero differs from zero in the sign bit alone, which comparing
// numbers would miss and comparing bytes does not. The fifteen-digit values are a fraction above
// 1, one far below 1 and a whole number.
INSTANTIATE_TEST_SUITE_P(
    Values, RebuildUnchanged,
    ::testing::Values(
        Unchanged{"Half", half, u"0,5"},
        Unchanged{"NegativeZero", "00 00 00 00 00 00 00 00 00 80", u"-0"},
        Unchanged{"OneTenth", "CD CC CC CC CC CC CC CC FB 3F", u"0,1"},
        Unchanged{"FifteenDigits", "DE 87 68 21 A2 DA 0F C9 00 40", u"3,14159265358979"},
        Unchanged{"SmallFifteenDigits", "DE D9 5A C0 F0 2D 74 81 F2 3F", u"0,000123456789012345"},
        Unchanged{"LargeFifteenDigits", "00 00 F2 BE 1B 0C 91 E0 2D 40", u"123456789012345"},
        Unchanged{"Infinity", "00 00 00 00 00 00 00 80 FF FF", u"-Inf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tavrel, RebuildConfirmsAndEnds) {
    writeFile(recordPath(), recordBytes(12, half, 5, '\0'));
    start();
    type(u"Edit1", u"-40"_s);
    // Blanks around the number are accepted. 2,25 is 1.125 times 2, hence the mantissa byte 90 and
    // the exponent 4000 in the expected bytes.
    type(u"Edit2", u" 2,25 "_s);
    clickItem(3);
    rebuild();
    EXPECT_EQ(readFile(recordPath()), recordBytes(-40, "00 00 00 00 00 00 00 90 00 40", 3, '\0'));
    EXPECT_EQ(dialogs(), QStringList{rebuilt});
    EXPECT_FALSE(m_window->isVisible());
    // The run is over: the button does nothing more.
    ASSERT_TRUE(QFile::remove(recordPath()));
    // The window is hidden by now, so the button is triggered directly instead of by a mouse
    // event. With the file removed, a second rebuild would show by creating it again.
    button()->click();
    EXPECT_FALSE(QFile::exists(recordPath()));
    EXPECT_EQ(dialogs(), QStringList{rebuilt});
}

TEST_F(Tavrel, RebuildTruncatesALongerFileToOneRecord) {
    // The gap byte 44 must survive: the 68 bytes of the file shrink to exactly these 32, gaps
    // included.
    const QByteArray first = recordBytes(1, half, 2, '\x44');
    writeFile(recordPath(), first + recordBytes(3, half, 4, '\0') + "tail");
    start();
    EXPECT_EQ(boxes(), (QStringList{u"1"_s, u"0,5"_s, u"2"_s}));
    rebuild();
    EXPECT_EQ(readFile(recordPath()), first);
}

struct StartFailure {
    const char* name;
    QByteArray contents; // empty: no file; "folder": a folder of that name
    const char16_t* message;
};

void PrintTo(const StartFailure& c, std::ostream* out) {
    *out << c.name;
}

class StartFails : public Tavrel, public ::testing::WithParamInterface<StartFailure> {};

// The failure is shown while the window is created; the window opens empty and can rebuild the
// file from scratch, with zero gaps.
TEST_P(StartFails, ShowsTheErrorThenOpensEmpty) {
    // The folder case is told by its contents text, and an empty text leaves the file missing.
    if (GetParam().contents == "folder")
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"ValFt.inf"_s));
    else if (!GetParam().contents.isEmpty())
        writeFile(recordPath(), GetParam().contents);
    start();
    EXPECT_EQ(dialogs(), QStringList{u"error: "_s + QString::fromUtf16(GetParam().message)});
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(boxes(), (QStringList{QString(), QString(), QString()}));
    // The list is filled and its first unit selected even though no record was loaded.
    EXPECT_EQ(list()->selectedItems().front()->text(), u"0.0"_s);

    // A rebuild cannot succeed over a folder; the test of that failure is further down.
    if (GetParam().contents == "folder")
        return;
    type(u"Edit1", u"12"_s);
    type(u"Edit2", u"0,5"_s);
    clickItem(5);
    rebuild();
    // In the short case the file held 31 bytes of 7F, and none of them may turn up in the gaps.
    EXPECT_EQ(readFile(recordPath()), recordBytes(12, half, 5, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Files, StartFails,
                         ::testing::Values(StartFailure{"Missing", {}, u"Fichier non trouvé"},
                                           StartFailure{"Short", QByteArray(31, '\x7F'),
                                                        u"Lecture au-delà de la fin du fichier"},
                                           StartFailure{"Folder", "folder", u"Accès refusé"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadBox {
    const char* name;
    const char16_t* edit;
    const char16_t* text;
    const char16_t* message;
};

void PrintTo(const BadBox& c, std::ostream* out) {
    *out << c.name;
}

class RebuildRefuses : public Tavrel, public ::testing::WithParamInterface<BadBox> {};

// A box that does not convert stops the rebuild before the file is touched; the window stays open
// with its contents.
TEST_P(RebuildRefuses, LeavesTheFileAsItWas) {
    // With gap byte 21 a rewrite would be noticed even if the numbers were unchanged, should the
    // gaps be lost.
    const QByteArray record = recordBytes(12, half, 5, '\x21');
    writeFile(recordPath(), record);
    start();
    type(GetParam().edit, QString::fromUtf16(GetParam().text));
    // Taken after typing, so the wrong text itself has to stay in the box.
    const QStringList before = boxes();
    rebuild();
    // One dialog exactly: the other boxes still hold valid values from the record, and no
    // confirmation follows the error.
    EXPECT_EQ(dialogs(), QStringList{u"error: "_s + QString::fromUtf16(GetParam().message)});
    EXPECT_EQ(readFile(recordPath()), record);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(boxes(), before);
}

// 1.5 fails because the format in use has a comma, and 1 000,5 because blanks are accepted around
// a number but not inside it. 2147483648 is one more than the largest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RebuildRefuses,
    ::testing::Values(
        BadBox{"EmptyEdit1", u"Edit1", u"", u"'' n'est pas une valeur entière correcte"},
        BadBox{"LettersInEdit1", u"Edit1", u"abc", u"'abc' n'est pas une valeur entière correcte"},
        BadBox{"FullStopInEdit2", u"Edit2", u"1.5",
               u"'1.5' n'est pas une valeur à virgule flottante correcte"},
        BadBox{"ThousandsInEdit2", u"Edit2", u"1 000,5",
               u"'1 000,5' n'est pas une valeur à virgule flottante correcte"},
        BadBox{"UnitTooLarge", u"Edit3", u"2147483648",
               u"'2147483648' n'est pas une valeur entière correcte"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tavrel, RebuildIntoAFolderNamedLikeTheFileFailsAndGoesOn) {
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"ValFt.inf"_s));
    start();
    // The failed load left the boxes empty, and an empty box would stop the rebuild before it
    // reached the file.
    type(u"Edit1", u"1"_s);
    type(u"Edit2", u"1"_s);
    type(u"Edit3", u"1"_s);
    rebuild();
    // The first error comes from loading in start(), the second from the rebuild.
    EXPECT_EQ(dialogs(), (QStringList{u"error: Accès refusé"_s, u"error: Accès refusé"_s}));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(QFileInfo(recordPath()).isDir());
}

TEST(TavrelAbort, EndsTheProgramAtOnce) {
    // This style runs the test binary afresh for the child instead of only forking, which matters
    // when the process may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QTemporaryDir folder;
    // The folder is empty, so the constructor reports the missing file and the scripted Abort ends
    // the process there. If the constructor returned, the statement would finish without an exit
    // and the test would fail.
    EXPECT_EXIT(
        {
            MessageDialog::Script dialogs({MessageDialog::Answer::Abort});
            TForm1 window(folder.path(), french);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

} // namespace
