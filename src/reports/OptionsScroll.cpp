/*
 * Stacks the given layout rows top to bottom on one page inside a frameless scroll area that fills
 * the window edge to edge. It then sizes the window to the page's size hint, so the window opens
 * showing every row.
 */
#include "reports/OptionsScroll.h"

#include <QFrame>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace reports {

QWidget *OptionsScroll::place(QWidget *window, const QList<QLayout *> &rows)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("OptionsPage"));
    auto *layout = new QVBoxLayout(page);
    for (QLayout *row : rows)
        layout->addLayout(row);
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("OptionsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget lets the page stretch with the viewport, so rows widen with the window
    // instead of staying at their hint size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    window->resize(page->sizeHint() + QSize(2, 2));
    return page;
}

} // namespace reports
