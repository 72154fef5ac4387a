#include "tavrel/NumberText.h"
#include "tavrel/PRINC.h"
#include "translations/QtTranslations.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The program takes no arguments: Qt sees only the program's own name.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    translations::installQtTranslations();
    // QApplication has set the C library's locale from the user's settings.
    tavrel::TForm1 Form1(QCoreApplication::applicationDirPath(),
                         tavrel::NumberFormat::fromCurrentLocale());
    Form1.show();
    return app.exec();
}
