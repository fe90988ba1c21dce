#include <QApplication>
#include <gtest/gtest.h>

// The main of every widget test program: one application object for the whole run, on the
// offscreen platform unless the run chose another (the screenshot entries run on xcb).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("HalvaneTests"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
