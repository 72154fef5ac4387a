#pragma once

#include "kestrova/app/ScopedScript.h"

#include <QObject>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace kestrova::app {

// An open or save file dialog kept as a component of the window: it holds a file name and an
// initial folder between runs, as the window's workflows read them. A test answers the dialogs in
// advance with FileDialog::Script.
class FileDialog final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDialog)

public:
    enum class Kind { Open, Save };

    // What one run was asked to show, recorded in scripted mode.
    struct Run {
        QString dialog; // the dialog's object name
        QString fileName;
        QString initialDir;
    };

    FileDialog(Kind kind, const QString& name, QWidget* owner);

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    void setInitialDir(const QString& folder) { m_initialDir = folder; }

    // Runs the dialog on the current file name. True when the user confirmed a file, whose full
    // path is then the file name; false, with nothing changed, when the user cancelled. A save
    // dialog adds ".zip" to a name typed without extension and asks before a new file is created.
    bool execute();

    // While a Script lives, every run is recorded instead of shown and takes the next answer queued
    // for it (a run without one is a fault of the test, and ends it).
    class Script : public ScopedScript<Script> {
    public:
        // The next run confirms path; an empty optional cancels it.
        void answerNext(std::optional<QString> path) { m_answers.push_back(std::move(path)); }
        bool hasPendingAnswers() const { return !m_answers.empty(); }
        // The runs recorded since the last call, oldest first.
        std::vector<Run> takeRuns();

    private:
        friend class FileDialog;
        std::optional<QString> record(Run run);

        std::deque<std::optional<QString>> m_answers;
        std::vector<Run> m_runs;
    };

private:
    std::optional<QString> ask(const QString& fileName);

    QWidget* m_owner;
    Kind m_kind;
    QString m_fileName;
    QString m_initialDir;
};

} // namespace kestrova::app
