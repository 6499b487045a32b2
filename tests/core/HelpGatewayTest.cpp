/*
 * Tests HelpGateway. The help context comes from the "helpContext" property of a widget or its
 * nearest ancestor that has one. show passes a topic to the installed opener and throws
 * GatewayMissing when none is set. The F1 key sends the focused window's context to that opener.
 * The opener is shared state, so each test that sets one clears it again with an empty function.
 */
#include "core/GatewayMissing.h"
#include "core/HelpGateway.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(HelpGateway, ContextComesFromTheNearestWindowThatHasOne)
{
    QWidget outer;
    outer.setProperty("helpContext", 1116);
    auto *inner = new QWidget(&outer);
    auto *button = new QWidget(inner);
    // The button and inner have no property at first, so the lookup climbs to outer. Once inner
    // has one, the nearer value wins, and a null widget gives 0.
    EXPECT_EQ(qmk::HelpGateway::contextOf(button), 1116);
    inner->setProperty("helpContext", 1141);
    EXPECT_EQ(qmk::HelpGateway::contextOf(button), 1141);
    EXPECT_EQ(qmk::HelpGateway::contextOf(nullptr), 0);
}

TEST(HelpGateway, ShowGoesToTheInstalledOpenerOnly)
{
    // Nothing installed is a fault of the program's wiring: it is raised, not passed over.
    EXPECT_THROW(qmk::HelpGateway::show(5), qmk::GatewayMissing);
    QList<int> shown;
    qmk::HelpGateway::setOpener([&](int topic) { shown << topic; });
    qmk::HelpGateway::show(1013);
    // An empty function counts as no opener, so the next show throws again.
    qmk::HelpGateway::setOpener({});
    EXPECT_THROW(qmk::HelpGateway::show(7), qmk::GatewayMissing);
    EXPECT_EQ(shown, QList<int>{1013});
}

TEST(HelpGateway, F1OpensTheTopicOfTheFocusedWindow)
{
    QList<int> shown;
    qmk::HelpGateway::setOpener([&](int topic) { shown << topic; });
    qmk::HelpGateway::installHelpKey();
    qmk::HelpGateway::installHelpKey(); // once is enough; a second call changes nothing
    QWidget window;
    window.setProperty("helpContext", 1141);
    auto *edit = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClick(edit, Qt::Key_A);
    qmk::HelpGateway::setOpener({});
    EXPECT_EQ(shown, QList<int>{1141});
    // F1 is taken by the help key and not typed, while other keys still reach the edit: its text
    // is only "a".
    EXPECT_EQ(edit->text(), "a");
}

} // namespace
