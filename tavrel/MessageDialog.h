#pragma once

#include <QString>
#include <QWidget>

#include <deque>
#include <vector>

namespace tavrel {

// The program's two modal dialogs. A test answers them in advance with MessageDialog::Script.
class MessageDialog {
public:
    enum class Answer { Ok, Abort };

    // The default error dialog: the message, then a choice between continuing (OK) and ending the
    // program at once (Abort).
    static Answer error(QWidget* parent, const QString& message);
    // A message with an OK button, waited for.
    static void information(QWidget* parent, const QString& text);

    struct Shown {
        bool isError = false;
        QString text;
    };

    // While a Script lives, every dialog is recorded instead of shown and gets the next of its
    // answers (OK once they are used up).
    class Script {
    public:
        explicit Script(std::deque<Answer> answers = {});
        ~Script();
        Script(const Script&) = delete;
        Script& operator=(const Script&) = delete;

        const std::vector<Shown>& shown() const { return m_shown; }

    private:
        friend class MessageDialog;
        Answer record(bool isError, const QString& text);

        std::deque<Answer> m_answers;
        std::vector<Shown> m_shown;
    };

private:
    static Script* s_script;
};

} // namespace tavrel
