#include "core/HelpGateway.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(HelpGateway, ContextComesFromTheNearestWindowThatHasOne)
{
    QWidget outer;
    outer.setProperty("helpContext", 1116);
    auto *inner = new QWidget(&outer);
    auto *button = new QWidget(inner);
    EXPECT_EQ(qmk::HelpGateway::contextOf(button), 1116);
    inner->setProperty("helpContext", 1141);
    EXPECT_EQ(qmk::HelpGateway::contextOf(button), 1141);
    EXPECT_EQ(qmk::HelpGateway::contextOf(nullptr), 0);
}

TEST(HelpGateway, ShowGoesToTheInstalledOpenerOnly)
{
    qmk::HelpGateway::show(5); // nothing installed: nothing happens
    QList<int> shown;
    qmk::HelpGateway::setOpener([&](int topic) { shown << topic; });
    qmk::HelpGateway::show(1013);
    qmk::HelpGateway::setOpener({});
    qmk::HelpGateway::show(7);
    EXPECT_EQ(shown, QList<int>{1013});
}

} // namespace
