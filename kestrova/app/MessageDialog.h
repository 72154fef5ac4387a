#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace kestrova::app {

// The window's message boxes. Tests switch them to scripted mode: a box is then recorded instead
// of shown, and a question takes the answer queued for it, so no test waits on a modal box.
class MessageDialog {
public:
    enum class Icon { None, Error, Question };

    struct Shown {
        Icon icon;
        QString title;
        QString text;
    };

    // An error box: error icon, the application's title, one OK button.
    static void error(QWidget* parent, const QString& text);
    // A message: no icon, the application's title, one OK button.
    static void message(QWidget* parent, const QString& text);
    // A question box with Yes and No; true for Yes.
    static bool question(QWidget* parent, const QString& title, const QString& text);

    static void setScripted(bool scripted);
    static void answerNext(bool yes);
    static bool hasPendingAnswers();
    // Forgets the queued answers and the recorded boxes.
    static void resetScript();
    // The boxes recorded in scripted mode since the last call, oldest first.
    static std::vector<Shown> takeShown();
};

} // namespace kestrova::app
