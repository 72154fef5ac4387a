/*
 * Shows modal boxes, or in scripted mode records them and answers questions from a queue. All
 * calls share one static script, so its state outlasts a single caller. A scripted run turns the
 * mode on, queues an answer for each expected question, then reads back what was recorded.
 */
#include "kestrova/app/MessageBox.h"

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
    std::vector<MessageBox::Shown> shown;
};

// Made on first use, so no call depends on the order in which static objects are built.
Script& script() {
    static Script instance;
    return instance;
}

} // namespace

void MessageBox::error(QWidget* parent, const QString& text) {
    if (script().scripted) {
        script().shown.push_back({Icon::Error, applicationTitle(), text});
        return;
    }
    QMessageBox::critical(parent, applicationTitle(), text);
}

void MessageBox::message(QWidget* parent, const QString& text) {
    if (script().scripted) {
        script().shown.push_back({Icon::None, applicationTitle(), text});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool MessageBox::question(QWidget* parent, const QString& title, const QString& text) {
    if (script().scripted) {
        script().shown.push_back({Icon::Question, title, text});
        // The box is recorded before this check; qFatal ends the program, so front() is not
        // reached on an empty queue.
        if (script().answers.empty())
            qFatal("MessageBox: a question came without a scripted answer");
        const bool yes = script().answers.front();
        script().answers.pop_front();
        return yes;
    }
    // Only Yes gives true, so dismissing the box counts as a refusal.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void MessageBox::setScripted(bool scripted) {
    script().scripted = scripted;
}

void MessageBox::answerNext(bool yes) {
    script().answers.push_back(yes);
}

bool MessageBox::hasPendingAnswers() {
    return !script().answers.empty();
}

// The scripted flag is left as it was; only setScripted changes it.
void MessageBox::resetScript() {
    script().answers.clear();
    script().shown.clear();
}

std::vector<MessageBox::Shown> MessageBox::takeShown() {
    return std::exchange(script().shown, {});
}

} // namespace kestrova::app
