/*
 * Opens the backup window on a temporary folder and drives it from tests, with its clock, message
 * boxes and file dialogs under the test's control. A test lays out files, calls openWindow, clicks
 * controls by object name, then compares localState with an expected row built here. The window
 * lives from openWindow to TearDown, so looking up a control before then throws. The scripts for
 * boxes and dialogs exist from construction and are checked for leftovers in TearDown, unless
 * showDialogs has dropped them. The closeDuringWork pair samples the window from a timer while the
 * work under test turns the event loop.
 */
#include "WindowFixture.h"

#include "kestrova/controls/ProgressWheel.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison of two
// states prints their fields as readable text instead of raw bytes.
void PrintTo(const LocalState& s, std::ostream* out) {
    *out << "{btn2 " << s.btn2Enabled << ", btn3 " << s.btn3Enabled << ", btn4 " << s.btn4Enabled
         << (s.btn4Shown ? " shown \"" : " hidden \"") << s.btn4Text.toStdString() << "\", btn1 "
         << s.btn1Enabled << ", edt1 " << s.edt1Enabled << " \"" << s.edt1Text.toStdString()
         << "\", lbl2 \"" << s.lbl2Text.toStdString() << "\", wheel " << s.wheelPosition
         << (s.wheelColours == WheelColours::YellowToGreen ? " yellow to green"
             : s.wheelColours == WheelColours::Red         ? " red"
                                                           : " other colours")
         << "}";
}

LocalState atStart() {
    // wheelColours is not named here or in the two rows below, so it takes its default,
    // YellowToGreen.
    return {.btn2Enabled = true,
            .btn3Enabled = true,
            .btn4Enabled = false,
            .btn4Shown = false,
            .btn4Text = u"Executer"_s,
            .btn1Enabled = false,
            .edt1Enabled = false,
            .edt1Text = {},
            .lbl2Text = u"Veuillez choisir un mode ci-dessus (Sauvegarde ou Restauration)"_s,
            .wheelPosition = 0};
}

LocalState backupMode(const QString& proposedName) {
    // The expected edt1 text has a backslash before the name: for "a.zip" it is "\a.zip". Pass the
    // bare name, without that prefix.
    return {.btn2Enabled = false,
            .btn3Enabled = true,
            .btn4Enabled = true,
            .btn4Shown = true,
            .btn4Text = u"Sauvegarder"_s,
            .btn1Enabled = true,
            .edt1Enabled = true,
            .edt1Text = u'\\' + proposedName,
            .lbl2Text = u"Mode Sauvegarde"_s,
            .wheelPosition = 0};
}

LocalState restoreMode() {
    return {.btn2Enabled = true,
            .btn3Enabled = false,
            .btn4Enabled = false,
            .btn4Shown = true,
            .btn4Text = u"Restaurer"_s,
            .btn1Enabled = true,
            .edt1Enabled = true,
            .edt1Text = {},
            .lbl2Text = u"Mode Restauration"_s,
            .wheelPosition = 0};
}

// The row comes in by value, so the caller's own copy is unchanged. wheelColours is carried over
// like the other untouched fields: a test that expects the wheel in red must set that in the row
// it passes.
LocalState errorRaised(LocalState state, const QString& lastText, int lastPosition) {
    state.btn1Enabled = state.btn2Enabled = state.btn3Enabled = state.btn4Enabled = false;
    state.lbl2Text = lastText;
    state.wheelPosition = lastPosition;
    return state;
}

WindowTest::WindowTest() : m_now(localMoment(2018, 11, 12, 20, 59, 0)) {
    // An exception, because GoogleTest's ASSERT macros return from the function and so cannot be
    // used in a constructor.
    if (!m_locale.ok())
        throw std::runtime_error("the fr_FR.UTF-8 locale is missing");
}

WindowTest::~WindowTest() = default;

void WindowTest::TearDown() {
    // Empty after showDialogs; there is then no script to check.
    if (m_boxes) {
        for (const app::MessageDialog::Shown& box : m_boxes->takeShown())
            ADD_FAILURE() << "unexpected message box: " << box.text.toStdString();
        EXPECT_FALSE(m_boxes->hasPendingAnswers()) << "a scripted answer was not used";
    }
    if (m_dialogs) {
        EXPECT_FALSE(m_dialogs->hasPendingAnswers()) << "a scripted dialog was not run";
    }
    // Destroys the window while the fixture is still whole: the window's clock reads m_now through
    // the fixture's this pointer.
    m_window.reset();
}

void WindowTest::showDialogs() {
    // After this the optionals are empty, so messageBoxes, fileDialogs, takeBoxes and
    // initialDirOf, which dereference them, must no longer be called.
    m_boxes.reset();
    m_dialogs.reset();
}

void WindowTest::makeDataTree() {
    writeFile(at(u"Logs/journal.log"_s), "ouverture\n");
    writeFile(at(u"Transfert/envoi.dat"_s), QByteArray(20000, 't'));
    // Only Cat0 gets its Cmt folder here. The other nine that expectTheDataTreeBack looks for have
    // to come from the restore.
    writeFile(at(u"Patients/Cat0/Cmt/note.txt"_s), "note");
    writeFile(at(u"Mvmtn/mouvements.dat"_s), "mouvements");
    // Each settings file holds its own name as content, which is what expectTheDataTreeBack
    // compares index.inf with.
    for (const QString& name :
         {u"destinataire.inf"_s, u"index.inf"_s, u"patient.inf"_s, u"utilisateur.inf"_s})
        writeFile(at(name), name.toUtf8());
    writeFile(at(u"Confg.inf"_s), "never saved");
}

// Each change has its counterpart in expectTheDataTreeBack: the overwritten log must have its old
// text, the deleted index.inf must exist again, and after.log must still be there.
void WindowTest::changeTheDataTree() {
    writeFile(at(u"Logs/journal.log"_s), "changed since the backup");
    QFile::remove(at(u"index.inf"_s));
    writeFile(at(u"Logs/after.log"_s), "made after the backup");
}

void WindowTest::expectTheDataTreeBack() {
    EXPECT_EQ(readFile(at(u"Logs/journal.log"_s)), "ouverture\n");
    EXPECT_EQ(readFile(at(u"index.inf"_s)), "index.inf");
    EXPECT_EQ(readFile(at(u"Logs/after.log"_s)), "made after the backup");
    for (int n = 0; n <= 9; ++n)
        EXPECT_TRUE(QFileInfo(at(u"Patients/Cat%1/Cmt"_s.arg(n))).isDir()) << n;
}

app::TBackupRestore& WindowTest::openWindow() {
    cloud::ServiceSettings service;
    // Nothing listens there: a request made by mistake fails at once and stays on this machine.
    service.rpcUrl = service.contentUrl = u"https://127.0.0.1:9"_s;
    return openWindow(service);
}

app::TBackupRestore& WindowTest::openWindow(const cloud::ServiceSettings& service) {
    app::WindowEnvironment environment;
    environment.basedir = base();
    // Captures this, not a copy of the time, so a test can move m_now while the window is open and
    // the next reading follows it.
    environment.clock = [this] {
        return m_now;
    };
    environment.service = service;
    // If a window is already open, the new one is built before the old one is destroyed, so both
    // exist for a moment.
    m_window = std::make_unique<app::TBackupRestore>(std::move(environment));
    m_window->show();
    // show() can return before the platform has put the window on screen; waiting here means that
    // callers get a window ready for input.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        throw std::runtime_error("the window was never exposed");
    return *m_window;
}

app::TBackupRestore& WindowTest::window() {
    if (!m_window)
        throw std::runtime_error("the window is not open");
    return *m_window;
}

bool WindowTest::closeWindow() {
    return window().close();
}

QString WindowTest::initialDirOf(const QString& dialog) {
    // Queues the cancellation before the dialog runs, because execute() takes its answer from the
    // script.
    m_dialogs->answerNext(std::nullopt);
    if (control<app::FileDialog>(dialog)->execute())
        throw std::runtime_error("a cancelled dialog confirmed a file");
    const std::vector<app::FileDialog::Run> runs = m_dialogs->takeRuns();
    if (runs.empty())
        throw std::runtime_error("the dialog did not run");
    // Runs recorded earlier come out in the same list, so the last one is the run made just above.
    return runs.back().initialDir;
}

QString WindowTest::closingNotice() {
    return u"Fermeture à la fin de l'opération en cours ..."_s;
}

WindowTest::CloseDuringWork WindowTest::closeDuringWork(const QString& statusLabel,
                                                        const std::function<void()>& work,
                                                        const std::function<void()>& beforeClose) {
    bool first = true;
    // The predicate holds at its first call, and closeDuringWorkWhen stops asking once the close
    // has been requested, so beforeClose runs before that one close.
    return closeDuringWorkWhen(statusLabel, work, [&] {
        if (first && beforeClose)
            beforeClose();
        first = false;
        return true;
    });
}

WindowTest::CloseDuringWork WindowTest::closeDuringWorkWhen(const QString& statusLabel,
                                                            const std::function<void()>& work,
                                                            const std::function<bool()>& when) {
    CloseDuringWork seen;
    // Both controls are looked up before the work starts, so a wrong name throws here and not from
    // inside a timer slot.
    const auto* label = control<QLabel>(statusLabel);
    const auto* wheel = control<controls::TProgressWheel>(u"prgw1"_s);
    std::chrono::steady_clock::time_point closed;
    // A timer of no delay runs at every turn of the window's event loop.
    QTimer sampler;
    sampler.setInterval(0);
    // The slot holds references to locals of this function. The timer is declared after them and
    // is therefore destroyed before them.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!seen.asked) {
            if (!when())
                return;
            // Set before close(), so that a turn of the event loop inside close() cannot ask a
            // second time.
            seen.asked = true;
            closed = std::chrono::steady_clock::now();
            seen.closedAtOnce = window().close();
            // Read in the same slot as the close, before control goes back to the work.
            seen.statusAfterClose = status();
        }
        // The turn that asked for the close is sampled too. Only consecutive repeats are dropped:
        // wheel positions 0, 0, 10, 10, 0 are kept as 0, 10, 0.
        if (seen.statusTexts.isEmpty() || seen.statusTexts.last() != label->text())
            seen.statusTexts.append(label->text());
        if (seen.wheel.empty() || seen.wheel.back() != wheel->position())
            seen.wheel.push_back(wheel->position());
    });
    sampler.start();
    // The work must turn the event loop before it returns. If it does not, the timer never fires,
    // asked stays false and closedAtOnce keeps its default of true, so tests need to look at asked
    // first.
    work();
    sampler.stop();
    // closed holds a real moment only when the close was asked.
    if (seen.asked)
        seen.closeToEnd = std::chrono::steady_clock::now() - closed;
    return seen;
}

void WindowTest::click(const QString& name) {
    QTest::mouseClick(control(name), Qt::LeftButton);
}

LocalState WindowTest::localState() const {
    using namespace controls;
    const auto* btn4 = control<QPushButton>(u"btn4"_s);
    const auto* wheel = control<TProgressWheel>(u"prgw1"_s);
    // Both ends of the colour range must match: yellow to red, for instance, counts as Other.
    const auto colours = [&](TColor min, TColor max) {
        return wheel->colorDoneMin() == min && wheel->colorDoneMax() == max;
    };
    // For btn4, isHidden() asks whether the button itself was hidden. isVisible() would also be
    // false whenever its parent or the window is not showing.
    return {.btn2Enabled = control(u"btn2"_s)->isEnabled(),
            .btn3Enabled = control(u"btn3"_s)->isEnabled(),
            .btn4Enabled = btn4->isEnabled(),
            .btn4Shown = !btn4->isHidden(),
            .btn4Text = btn4->text(),
            .btn1Enabled = control(u"btn1"_s)->isEnabled(),
            .edt1Enabled = control(u"edt1"_s)->isEnabled(),
            .edt1Text = control<QLineEdit>(u"edt1"_s)->text(),
            .lbl2Text = control<QLabel>(u"lbl2"_s)->text(),
            .wheelPosition = wheel->position(),
            .wheelColours = colours(clYellow, clGreen) ? WheelColours::YellowToGreen
                            : colours(clRed, clRed)    ? WheelColours::Red
                                                       : WheelColours::Other};
}

bool WindowTest::statusExists() const {
    return QFileInfo::exists(at(u"transit"_s));
}

QByteArray WindowTest::status() const {
    return readFile(at(u"transit"_s));
}

} // namespace kestrova::testing
