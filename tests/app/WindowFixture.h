#pragma once

#include "kestrova/app/BackupRestore.h"
#include "kestrova/app/FileDialog.h"
#include "kestrova/app/MessageDialog.h"

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace kestrova::testing {

enum class WheelColours { YellowToGreen, Red, Other };

// What the local panel shows, as the state table of the window gives it.
struct LocalState {
    bool btn2Enabled;
    bool btn3Enabled;
    bool btn4Enabled;
    bool btn4Shown;
    QString btn4Text;
    bool btn1Enabled;
    bool edt1Enabled;
    QString edt1Text;
    QString lbl2Text;
    int wheelPosition;
    WheelColours wheelColours = WheelColours::YellowToGreen;

    bool operator==(const LocalState&) const = default;
};

void PrintTo(const LocalState& state, std::ostream* out);

// Rows of the local panel's state table: at start; in backup mode, edt1 showing the archive name
// proposed; in restore mode, before an archive is chosen.
LocalState atStart();
LocalState backupMode(const QString& proposedName);
LocalState restoreMode();

// The state after an error raised during a run: the four local buttons disabled, lbl2 and the
// wheel showing the last text and position set, the rest as in the state given.
LocalState errorRaised(LocalState state, const QString& lastText, int lastPosition);

// A Mirovel folder of its own, and Kestrova's window on it, driven as a user would drive it. The
// clock of the archive names reads m_now, French regional settings are in force. The window's
// message boxes and file dialogs are scripted: none shows, none waits.
class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;
    // Every message box must have been looked at, every scripted answer used.
    void TearDown() override;

    QString base() const { return m_dir.path(); }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    // The four data folders with a file each, the four settings files and a Confg.inf.
    void makeDataTree();
    // Changes a file of that tree, deletes another and adds a third, as work after a backup does.
    void changeTheDataTree();
    // The tree as makeDataTree left it, the added file kept (a restore deletes nothing), and the
    // ten comment folders of a restore.
    void expectTheDataTreeBack();

    // The window on this folder; without service settings its requests go to a port where
    // nothing listens.
    app::TBackupRestore& openWindow();
    app::TBackupRestore& openWindow(const cloud::ServiceSettings& service);
    app::TBackupRestore& window();
    // Closes the window as its close button does; true when it closed.
    bool closeWindow();

    // What a close asked while work runs brought: whether the window closed at once, the status
    // file just after, and from then on until the work ended the texts of the running panel's
    // status label and the wheel's positions, each change once, seen at every turn of the
    // window's event loop.
    struct CloseDuringWork {
        bool closedAtOnce = true;
        bool asked = false; // the close was asked before the work ended
        QByteArray statusAfterClose;
        QStringList statusTexts;
        std::vector<int> wheel;
        std::chrono::steady_clock::duration closeToEnd{}; // from the close to the work's end
    };
    static QString closingNotice();
    // Starts the work (a click, say, which returns when the work has ended) and asks for the close
    // at the first turn of the event loop, after beforeClose.
    CloseDuringWork closeDuringWork(const QString& statusLabel, const std::function<void()>& work,
                                    const std::function<void()>& beforeClose = {});
    // The same, the close asked at the first turn of the event loop at which when() holds.
    CloseDuringWork closeDuringWorkWhen(const QString& statusLabel,
                                        const std::function<void()>& work,
                                        const std::function<bool()>& when);

    template <typename Control = QWidget> Control* control(const QString& name) const {
        auto* found = m_window ? m_window->findChild<Control*>(name) : nullptr;
        if (found == nullptr)
            throw std::runtime_error("no control " + name.toStdString());
        return found;
    }

    // A click of the left mouse button on the control; a disabled control ignores it.
    void click(const QString& name);
    LocalState localState() const;

    app::MessageDialog::Script& messageBoxes() { return *m_boxes; }
    app::FileDialog::Script& fileDialogs() { return *m_dialogs; }
    // The folder the dialog of that name would open in, as a cancelled run of it shows.
    QString initialDirOf(const QString& dialog);
    std::vector<app::MessageDialog::Shown> takeBoxes() { return m_boxes->takeShown(); }
    // From now on the boxes and dialogs show for real.
    void showDialogs();
    bool statusExists() const;
    QByteArray status() const;

    std::time_t m_now;

private:
    ScopedLocale m_locale{"fr_FR.UTF-8"};
    QTemporaryDir m_dir;
    std::optional<app::MessageDialog::Script> m_boxes{std::in_place};
    std::optional<app::FileDialog::Script> m_dialogs{std::in_place};
    std::unique_ptr<app::TBackupRestore> m_window;
};

} // namespace kestrova::testing
