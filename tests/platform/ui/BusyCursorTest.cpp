/*
 * Checks that ui::BusyCursor sets the wait cursor as an override cursor, that nested guards keep
 * it until the outer one ends, and that unwinding from an exception removes the override.
 */
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <stdexcept>

namespace {
bool busy()
{
    // overrideCursor() is null while no override is set.
    const QCursor *c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}
} // namespace

TEST(BusyCursor, NestsAndIsRestoredWhenAnOperationFails)
{
    ASSERT_FALSE(busy());
    try {
        ui::BusyCursor outer;
        EXPECT_TRUE(busy());
        {
            ui::BusyCursor inner;
            EXPECT_TRUE(busy());
        }
        EXPECT_TRUE(busy()) << "the inner scope ended the outer operation's hourglass";
        throw std::runtime_error("table locked");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(busy());
    // Stricter than !busy(): every override pushed must have been popped, not just changed to
    // another shape.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
