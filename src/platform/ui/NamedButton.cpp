/*
 * Builds a parented push button with its object name, and turns off auto-default only when asked.
 */
#include "platform/ui/NamedButton.h"

#include <QPushButton>

namespace ui {

QPushButton *namedButton(const QString &caption, const QString &objectName, QWidget *parent, bool autoDefault)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    if (!autoDefault)
        b->setAutoDefault(false);
    return b;
}

} // namespace ui
