#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QDir>
#include <QTemporaryDir>

// Every test binary runs with a real QApplication on the offscreen platform,
// so widget tests can create windows without a display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never touch the workstation's own settings or data folder.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qmktest-home-XXXXXX"));
    if (home.isValid()) {
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("QMK_INI"))
            qputenv("QMK_INI", (home.path() + QStringLiteral("/config/Quillmark/QMK.INI")).toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillmark");
    QApplication::setOrganizationName("Quillmark");
    return RUN_ALL_TESTS();
}
