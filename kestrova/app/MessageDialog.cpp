/*
 * Each box function first looks for a living Script: with one the call is recorded and returns at
 * once, without one a modal Qt box blocks until the user closes it. Only questions use up queued
 * answers, in the order they were queued.
 */
#include "kestrova/app/MessageDialog.h"

#include "kestrova/app/ApplicationTitle.h"

#include <QMessageBox>
#include <QtGlobal>

#include <utility>

namespace kestrova::app {

// Leaves m_shown empty, so the next call returns only what was recorded in between.
std::vector<MessageDialog::Shown> MessageDialog::Script::takeShown() {
    return std::exchange(m_shown, {});
}

bool MessageDialog::Script::record(Icon icon, const QString& title, const QString& text) {
    m_shown.push_back({icon, title, text});
    if (icon != Icon::Question)
        return false;
    // front() on an empty deque is undefined, so the program must end before it is reached.
    if (m_answers.empty())
        qFatal("MessageDialog: a question came without a scripted answer");
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

void MessageDialog::error(QWidget* parent, const QString& text) {
    if (Script* script = Script::current()) {
        script->record(Icon::Error, applicationTitle(), text);
        return;
    }
    QMessageBox::critical(parent, applicationTitle(), text);
}

void MessageDialog::warning(QWidget* parent, const QString& text) {
    if (Script* script = Script::current()) {
        script->record(Icon::Warning, applicationTitle(), text);
        return;
    }
    QMessageBox::warning(parent, applicationTitle(), text);
}

void MessageDialog::message(QWidget* parent, const QString& text) {
    if (Script* script = Script::current()) {
        script->record(Icon::None, applicationTitle(), text);
        return;
    }
    // Built by hand because the static functions used for the other boxes each bring an icon.
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool MessageDialog::question(QWidget* parent, const QString& title, const QString& text) {
    if (Script* script = Script::current())
        return script->record(Icon::Question, title, text);
    // Closing the box with Escape counts as No, hence false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace kestrova::app
