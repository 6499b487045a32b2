#pragma once

namespace ui {

// Shows the hourglass while a long operation runs and restores the previous cursor
// when the scope ends, by return or by exception. Nested uses stack.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool mActive = false;
};

} // namespace ui
