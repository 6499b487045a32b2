#include "support/ModalWatch.h"
#include "support/WindowChild.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

// A dialog watch belongs to the test that started it: one still waiting when its test ends is
// removed then, or it would act on a dialog of the next test. A watch may rightly stay unfired
// (a dialog shown only in some cases), so this alone fails no test: a test that needs its dialog
// says so by what it checks.
class EndTestWatches : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        if (const int left = qmktest::cancelAllModalWatches())
            std::printf("[ WATCHES  ] %s.%s left %d dialog watch(es) unfired; removed\n", test.test_suite_name(),
                        test.name(), left);
    }
};

// A control missing while a dialog's loop runs fails the test naming the control, where Qt would
// end the whole binary on an exception thrown through its event loop; the dialog, which would wait
// for an answer that never comes, is closed so the test ends.
class TestApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const qmktest::MissingControl &e) {
            ADD_FAILURE() << e.what();
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            return true;
        }
    }
};

} // namespace

// Every test binary runs with a real QApplication on the offscreen platform,
// so widget tests can create windows without a display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never touch the workstation's own settings or data folder. A test's own child process
    // keeps its parent's folder: a child killed on purpose could not remove one of its own.
    const bool childOfATest = !qEnvironmentVariableIsEmpty("QMKTEST_HOME");
    std::optional<QTemporaryDir> home;
    if (!childOfATest)
        home.emplace(QDir::tempPath() + QStringLiteral("/qmktest-home-XXXXXX"));
    if (home && home->isValid()) {
        qputenv("QMKTEST_HOME", home->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home->path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home->path() + QStringLiteral("/data")).toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("QMK_INI"))
            qputenv("QMK_INI", (home->path() + QStringLiteral("/config/Quillmark/QMK.INI")).toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndTestWatches);
    TestApplication app(argc, argv);
    QApplication::setApplicationName("Quillmark");
    QApplication::setOrganizationName("Quillmark");
    return RUN_ALL_TESTS();
}
