// Kestrova: the backup and restore tool of a Mirovel folder, which is the folder it runs from.
#include "kestrova/app/ApplicationTitle.h"
#include "kestrova/app/BackupRestore.h"

#include <QApplication>

#include <clocale>

int main(int, char* argv[]) {
    std::setlocale(LC_ALL, "");
    int qtArgc = 1; // the program reads no command-line argument, and neither does Qt
    QApplication application(qtArgc, argv);
    QGuiApplication::setApplicationDisplayName(kestrova::app::applicationTitle());
    kestrova::app::TBackupRestore window({QCoreApplication::applicationDirPath()});
    window.show();
    return QApplication::exec();
}
