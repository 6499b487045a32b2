#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace ui {

// A push button with its object name, by which the window's tests find it. A button that is not
// auto-default leaves Enter to the dialog's default button.
QPushButton *namedButton(const QString &caption, const QString &objectName, QWidget *parent,
                         bool autoDefault = true);

} // namespace ui
