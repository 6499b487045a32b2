#pragma once

#include <QString>

namespace ui {

// Gives a widget built in code its object name, by which the window's tests find it, and hands
// the widget back, so that making and naming it is one line:
//     RBAll = ui::named(new QRadioButton(QStringLiteral("&All Pages"), pageRange), "RBAll");
template <typename W> W *named(W *widget, const char *objectName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

} // namespace ui
