#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

// Every test binary runs with a real QApplication on the offscreen platform,
// so widget tests can create windows without a display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillmark");
    QApplication::setOrganizationName("Quillmark");
    return RUN_ALL_TESTS();
}
