#include "WindowFixture.h"

#include "kestrova/app/FileDialog.h"
#include "kestrova/controls/ProgressWheel.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::testing {

namespace {

// The window's message boxes and file dialogs never show in these tests: no test waits on one.
class ScriptedDialogs final : public ::testing::Environment {
public:
    void SetUp() override {
        app::MessageDialog::setScripted(true);
        app::FileDialog::setScripted(true);
    }
};

[[maybe_unused]] ::testing::Environment* const scriptedDialogs =
    ::testing::AddGlobalTestEnvironment(new ScriptedDialogs);

} // namespace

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

LocalState errorRaised(LocalState state, const QString& lastText, int lastPosition) {
    state.btn1Enabled = state.btn2Enabled = state.btn3Enabled = state.btn4Enabled = false;
    state.lbl2Text = lastText;
    state.wheelPosition = lastPosition;
    return state;
}

WindowTest::WindowTest() : m_now(localMoment(2018, 11, 12, 20, 59, 0)) {
    if (!m_locale.ok())
        throw std::runtime_error("the fr_FR.UTF-8 locale is missing");
    app::MessageDialog::resetScript();
    app::FileDialog::resetScript();
}

WindowTest::~WindowTest() = default;

void WindowTest::TearDown() {
    for (const app::MessageDialog::Shown& box : app::MessageDialog::takeShown())
        ADD_FAILURE() << "unexpected message box: " << box.text.toStdString();
    EXPECT_FALSE(app::MessageDialog::hasPendingAnswers()) << "a scripted answer was not used";
    EXPECT_FALSE(app::FileDialog::hasPendingAnswers()) << "a scripted dialog was not run";
    m_window.reset();
    app::MessageDialog::resetScript();
    app::FileDialog::resetScript();
}

void WindowTest::makeDataTree() {
    writeFile(at(u"Logs/journal.log"_s), "ouverture\n");
    writeFile(at(u"Transfert/envoi.dat"_s), QByteArray(20000, 't'));
    writeFile(at(u"Patients/Cat0/Cmt/note.txt"_s), "note");
    writeFile(at(u"Mvmtn/mouvements.dat"_s), "mouvements");
    for (const QString& name :
         {u"destinataire.inf"_s, u"index.inf"_s, u"patient.inf"_s, u"utilisateur.inf"_s})
        writeFile(at(name), name.toUtf8());
    writeFile(at(u"Confg.inf"_s), "never saved");
}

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
    environment.clock = [this] {
        return m_now;
    };
    environment.service = service;
    m_window = std::make_unique<app::TBackupRestore>(std::move(environment));
    m_window->show();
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

void WindowTest::click(const QString& name) {
    QTest::mouseClick(control(name), Qt::LeftButton);
}

LocalState WindowTest::localState() const {
    using namespace controls;
    const auto* btn4 = control<QPushButton>(u"btn4"_s);
    const auto* wheel = control<TProgressWheel>(u"prgw1"_s);
    const auto colours = [&](TColor min, TColor max) {
        return wheel->colorDoneMin() == min && wheel->colorDoneMax() == max;
    };
    return {control(u"btn2"_s)->isEnabled(),
            control(u"btn3"_s)->isEnabled(),
            btn4->isEnabled(),
            !btn4->isHidden(),
            btn4->text(),
            control(u"btn1"_s)->isEnabled(),
            control(u"edt1"_s)->isEnabled(),
            control<QLineEdit>(u"edt1"_s)->text(),
            control<QLabel>(u"lbl2"_s)->text(),
            wheel->position(),
            colours(clYellow, clGreen) ? WheelColours::YellowToGreen
            : colours(clRed, clRed)    ? WheelColours::Red
                                       : WheelColours::Other};
}

std::vector<app::MessageDialog::Shown> WindowTest::takeBoxes() {
    return app::MessageDialog::takeShown();
}

bool WindowTest::statusExists() const {
    return QFileInfo::exists(at(u"transit"_s));
}

QByteArray WindowTest::status() const {
    return readFile(at(u"transit"_s));
}

} // namespace kestrova::testing
