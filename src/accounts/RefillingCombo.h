#pragma once

#include <QComboBox>

#include <functional>

namespace accounts {

// A list that may fill itself again as it drops down, so entries added or renamed meanwhile
// (in another window or at another workstation) are there when the user looks.
class RefillingCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

} // namespace accounts
