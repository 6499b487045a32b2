#include "platform/ui/RecordGrid.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace ui {

QTableView *recordGrid(const QString &objectName, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(objectName);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void fitColumn(QTableView *grid, int column, int characters, const QString &widestValue)
{
    if (!grid)
        return;
    // The cell's text sits between the item's margins and the grid line.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 2;
    const QFontMetrics metrics = grid->fontMetrics();
    int width = characters * metrics.averageCharWidth() + margin;
    if (!widestValue.isEmpty())
        width = qMax(width, metrics.horizontalAdvance(widestValue) + margin);
    QHeaderView *header = grid->horizontalHeader();
    if (grid->model() && column < grid->model()->columnCount()) {
        const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
        const int hint = header->sectionSizeHint(column);
        width = qMax(width, qMax(hint, header->fontMetrics().horizontalAdvance(title) + margin));
    }
    grid->setColumnWidth(column, width);
}

} // namespace ui
