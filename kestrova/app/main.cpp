// Kestrova: the backup and restore tool of a Mirovel folder, which is the folder it runs from.
#include "kestrova/app/ApplicationSetup.h"
#include "kestrova/app/BackupRestore.h"

#include <QApplication>

#include <clocale>
#include <utility>

int main(int, char* argv[]) {
    std::setlocale(LC_ALL, "");
    int qtArgc = 1; // the program reads no command-line argument, and neither does Qt
    QApplication application(qtArgc, argv);
    kestrova::app::setUpApplication();
    kestrova::app::WindowEnvironment production; // the service's own addresses, the system's CAs
    production.basedir = QCoreApplication::applicationDirPath();
    kestrova::app::TBackupRestore window(std::move(production));
    window.show();
    return QApplication::exec();
}
