/*
 * Checks that ui::Application catches exceptions thrown while events are delivered, shows each
 * through the installed dialogs service and keeps the event loop running. main builds the
 * Application once, after gtest has parsed its flags, so every test here runs inside it.
 * ScriptedDialogs in each test records the boxes so they can be checked afterwards.
 */
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

namespace {

class ThrowingObject : public QObject
{
public:
    bool event(QEvent *e) override
    {
        // The what() text of a std::exception is expected verbatim as the box text.
        if (e->type() == QEvent::User)
            throw std::runtime_error("Unable to open the file: /data/users.dbf");
        // A thrown value that is not a std::exception carries no text, so a generic message is
        // expected in its place.
        if (e->type() == QEvent::User + 1)
            throw 42;
        return QObject::event(e);
    }
};

} // namespace

TEST(Application, ExceptionFromAnEventHandlerIsShownAndTheLoopGoesOn)
{
    ui::ScriptedDialogs sd;
    ThrowingObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    // One processEvents delivers both posted events; reaching the second shows the first throw did
    // not stop delivery.
    QCoreApplication::processEvents();

    ASSERT_EQ(sd.calls().size(), 2u);
    EXPECT_EQ(sd.calls()[0].box, ui::BoxKind::Error);
    EXPECT_EQ(sd.calls()[0].text, "Unable to open the file: /data/users.dbf");
    EXPECT_EQ(sd.calls()[1].text, "An unexpected error occurred.");
}

TEST(Application, ExceptionFromASlotIsShown)
{
    ui::ScriptedDialogs sd;
    bool after = false;
    QEventLoop loop;
    QTimer::singleShot(0, [] { throw std::logic_error("Key violation."); });
    QTimer::singleShot(5, [&] {
        after = true;
        loop.quit();
    });
    // Guard against a hang: if the 5 ms timer never fires, the loop quits after 10 s with after
    // still false.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(after) << "the event loop stopped after the exception";
    EXPECT_EQ(sd.messageTexts(), QStringList{"Key violation."});
}

int main(int argc, char **argv)
{
    // Only sets a default; a platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Built after InitGoogleTest, which removes the gtest flags from argv first.
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
