// The main of a test program that needs a QApplication: widgets exist only while one does.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The tests are also listed at build time, where there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
