// The GUI tests' main: a QApplication on the offscreen platform unless one is chosen, and the
// window's message boxes and file dialogs in scripted mode, so that no test waits on a dialog.
#include "kestrova/app/FileDialog.h"
#include "kestrova/app/MessageBox.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    kestrova::app::MessageBox::setScripted(true);
    kestrova::app::FileDialog::setScripted(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
