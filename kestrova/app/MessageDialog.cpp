/*
 * Puts errors, messages and yes/no questions either on screen or into a process-wide script. Each
 * call looks at the scripted flag first, so switching it affects the next box and not one already
 * open. Recorded boxes and queued answers are independent lists: only a question uses up an
 * answer, while all three kinds add a record.
 */
#include "kestrova/app/MessageDialog.h"

#include "kestrova/app/ApplicationTitle.h"

#include <QMessageBox>
#include <QtGlobal>

#include <deque>
#include <utility>

namespace kestrova::app {

namespace {

struct Script {
    bool scripted = false;
    std::deque<bool> answers;
    std::vector<MessageDialog::Shown> shown;
};

// A function-local static keeps one script for the whole process, shared by all the static
// methods.
Script& script() {
    static Script instance;
    return instance;
}

} // namespace

void MessageDialog::error(QWidget* parent, const QString& text) {
    if (script().scripted) {
        script().shown.push_back({Icon::Error, applicationTitle(), text});
        return;
    }
    QMessageBox::critical(parent, applicationTitle(), text);
}

void MessageDialog::message(QWidget* parent, const QString& text) {
    if (script().scripted) {
        script().shown.push_back({Icon::None, applicationTitle(), text});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool MessageDialog::question(QWidget* parent, const QString& title, const QString& text) {
    if (script().scripted) {
        script().shown.push_back({Icon::Question, title, text});
        if (script().answers.empty())
            qFatal("MessageDialog: a question came without a scripted answer");
        // Answers leave in the order they were queued: after answerNext(true) and
        // answerNext(false), the first question gets Yes and the second No.
        const bool yes = script().answers.front();
        script().answers.pop_front();
        return yes;
    }
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void MessageDialog::setScripted(bool scripted) {
    script().scripted = scripted;
}

void MessageDialog::answerNext(bool yes) {
    script().answers.push_back(yes);
}

// True after a scripted run means that fewer questions came than were queued.
bool MessageDialog::hasPendingAnswers() {
    return !script().answers.empty();
}

void MessageDialog::resetScript() {
    script().answers.clear();
    script().shown.clear();
}

// Leaves an empty list behind, so a box is handed out once.
std::vector<MessageDialog::Shown> MessageDialog::takeShown() {
    return std::exchange(script().shown, {});
}

} // namespace kestrova::app
