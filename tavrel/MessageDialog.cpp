/*
 * Shows the error and information dialogs, or hands them to a Script when one is registered.
 * Script's constructor and destructor set and clear the static s_script, which both dialog
 * functions test before creating a message box. error() only returns the choice; ending the
 * program on Abort is left to the caller.
 */
#include "tavrel/MessageDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace tavrel {

MessageDialog::Script* MessageDialog::s_script = nullptr;

MessageDialog::Script::Script(std::deque<Answer> answers) : m_answers(std::move(answers)) {
    // One Script at a time: the destructor clears the pointer without restoring an earlier one.
    Q_ASSERT(s_script == nullptr);
    s_script = this;
}

MessageDialog::Script::~Script() {
    s_script = nullptr;
}

MessageDialog::Answer MessageDialog::Script::record(bool isError, const QString& text) {
    m_shown.push_back({isError, text});
    if (m_answers.empty())
        return Answer::Ok;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

MessageDialog::Answer MessageDialog::error(QWidget* parent, const QString& message) {
    if (s_script != nullptr)
        return s_script->record(true, message);
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::NoButton, parent);
    box.setInformativeText(u"Cliquez sur OK pour continuer, ou sur Abandonner pour arrêter "
                           u"immédiatement le programme."_s);
    QPushButton* ok = box.addButton(u"OK"_s, QMessageBox::AcceptRole);
    box.addButton(u"Abandonner"_s, QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Without this, Qt would take the only button with the reject role, Abandonner, as the escape
    // button.
    box.setEscapeButton(ok); // closing the dialog never ends the program
    box.exec();
    return box.clickedButton() == ok ? Answer::Ok : Answer::Abort;
}

void MessageDialog::information(QWidget* parent, const QString& text) {
    if (s_script != nullptr) {
        // The answer is dropped but still used up: for an error, an information and an error, the
        // second error gets the third answer.
        s_script->record(false, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace tavrel
