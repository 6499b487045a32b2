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

int characterWidth(const QFontMetrics &metrics)
{
    // Codes, telephone numbers and dates are digits and capitals, which a proportional font draws
    // wider than its average character: a column sized for N of them shows N of them.
    int widestDigit = 0;
    for (char c = '0'; c <= '9'; ++c)
        widestDigit = qMax(widestDigit, metrics.horizontalAdvance(QLatin1Char(c)));
    int capitals = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        capitals += metrics.horizontalAdvance(QLatin1Char(c));
    return qMax(widestDigit, (capitals + 25) / 26);
}

void fitColumn(QTableView *grid, int column, int characters, const QString &widestValue)
{
    if (!grid)
        return;
    // The cell's text sits between the item's margins and the grid line.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 2;
    const QFontMetrics metrics = grid->fontMetrics();
    int width = characters * characterWidth(metrics) + margin;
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
