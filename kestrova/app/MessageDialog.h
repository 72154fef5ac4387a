#pragma once

#include "kestrova/app/ScopedScript.h"

#include <QString>

#include <deque>
#include <vector>

class QWidget;

namespace kestrova::app {

// The window's message boxes. A test answers them in advance with MessageDialog::Script, so no test
// waits on a modal box.
class MessageDialog {
public:
    enum class Icon { None, Error, Warning, Question };

    struct Shown {
        Icon icon;
        QString title;
        QString text;
    };

    // An error box: error icon, the application's title, one OK button.
    static void error(QWidget* parent, const QString& text);
    // A warning: warning icon, the application's title, one OK button.
    static void warning(QWidget* parent, const QString& text);
    // A message: no icon, the application's title, one OK button.
    static void message(QWidget* parent, const QString& text);
    // A question box with Yes and No; true for Yes.
    static bool question(QWidget* parent, const QString& title, const QString& text);

    // While a Script lives, every box is recorded instead of shown, and a question takes the next
    // answer queued for it (a question without one is a fault of the test, and ends it).
    class Script : public ScopedScript<Script> {
    public:
        void answerNext(bool yes) { m_answers.push_back(yes); }
        bool hasPendingAnswers() const { return !m_answers.empty(); }
        // The boxes recorded since the last call, oldest first.
        std::vector<Shown> takeShown();

    private:
        friend class MessageDialog;
        bool record(Icon icon, const QString& title, const QString& text);

        std::deque<bool> m_answers;
        std::vector<Shown> m_shown;
    };
};

} // namespace kestrova::app
