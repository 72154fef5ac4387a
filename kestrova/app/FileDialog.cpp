/*
 * Runs an open or save dialog and keeps the confirmed path for the next run. execute() loops
 * around ask(), which either shows a Qt dialog or, in scripted mode, takes a queued answer; both
 * then go through the same checks. For a save, the extension is completed first and a new file
 * must be confirmed, a refusal bringing the dialog back. The script state is shared by all dialogs
 * of the program, so answers are used up in the order the dialogs run.
 */
#include "kestrova/app/FileDialog.h"

#include "kestrova/app/MessageDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QtGlobal>

#include <deque>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace kestrova::app {

namespace {

struct Script {
    bool scripted = false;
    std::deque<std::optional<QString>> answers;
    std::vector<FileDialog::Run> runs;
};

Script& script() {
    static Script instance;
    return instance;
}

QString dialogTitle(FileDialog::Kind kind) {
    return kind == FileDialog::Kind::Open ? u"Ouvrir"_s : u"Enregistrer sous"_s;
}

// The default extension goes on a name typed without one.
QString withDefaultExtension(const QString& path) {
    // "sauve" becomes "sauve.zip", while "sauve.old" already has a suffix and stays as it is.
    return QFileInfo(path).suffix().isEmpty() ? path + u".zip"_s : path;
}

} // namespace

FileDialog::FileDialog(Kind kind, const QString& name, QWidget* owner)
    : QObject(owner), m_owner(owner), m_kind(kind) {
    setObjectName(name);
}

bool FileDialog::execute() {
    // A working copy: names refused along the way never reach m_fileName, so a cancel leaves the
    // earlier choice intact.
    QString shown = m_fileName;
    for (;;) {
        std::optional<QString> chosen = ask(shown);
        if (!chosen)
            return false;
        if (m_kind == Kind::Save) {
            chosen = withDefaultExtension(*chosen);
            const QString prompt = QDir::toNativeSeparators(*chosen) +
                                   u"\nCe fichier n'existe pas.\nVoulez-vous le créer ?"_s;
            // Tested on the completed name, the one that will be kept. An existing file is
            // accepted without a question.
            if (!QFileInfo::exists(*chosen) &&
                !MessageDialog::question(m_owner, dialogTitle(m_kind), prompt)) {
                shown = *chosen; // the dialog opens again on the name just typed
                continue;
            }
        }
        m_fileName = *chosen;
        return true;
    }
}

std::optional<QString> FileDialog::ask(const QString& fileName) {
    if (script().scripted) {
        // Recorded before the answer is looked for, with the name to be shown, so a reopened save
        // dialog counts as a second run.
        script().runs.push_back({objectName(), fileName, m_initialDir});
        if (script().answers.empty())
            qFatal("FileDialog: a dialog ran without a scripted answer");
        std::optional<QString> answer = std::move(script().answers.front());
        script().answers.pop_front();
        return answer;
    }

    QFileDialog dialog(m_owner, dialogTitle(m_kind));
    dialog.setSizeGripEnabled(true);
    const QFileInfo current(fileName);
    // A full path reopens its own folder; an empty or relative name falls back to the initial
    // folder.
    dialog.setDirectory(current.isAbsolute() ? current.absolutePath() : m_initialDir);
    if (!fileName.isEmpty())
        dialog.selectFile(current.fileName());
    if (m_kind == Kind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(u"zip (*zip)"_s);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Turns off Qt's own overwrite question, leaving execute() to ask about new files only.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    // An accepted dialog without a selected file counts as a cancel, which also keeps constFirst()
    // off an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void FileDialog::setScripted(bool scripted) {
    script().scripted = scripted;
}

void FileDialog::answerNext(std::optional<QString> path) {
    script().answers.push_back(std::move(path));
}

bool FileDialog::hasPendingAnswers() {
    return !script().answers.empty();
}

void FileDialog::resetScript() {
    script().answers.clear();
    script().runs.clear();
}

std::vector<FileDialog::Run> FileDialog::takeRuns() {
    return std::exchange(script().runs, {});
}

} // namespace kestrova::app
