#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one application object for the whole run (offscreen platform).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("HalvaneTests"));
    QApplication::setApplicationName(QStringLiteral("HVLQtGuiTests"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
