#pragma once

#include <QString>

class QTableView;
class QWidget;

namespace ui {

// A read-only grid of records: whole rows, one at a time, no row numbers, the last column taking
// the rest of the width. It carries the object name the tests find it by.
QTableView *recordGrid(const QString &objectName, QWidget *parent);

// Sets a column's width: room for the given number of average characters, but never less than
// its title or the widest text its format gives (a date, an amount) needs, so neither is cut.
// Call after the grid has its model (the title is the model's header).
void fitColumn(QTableView *grid, int column, int characters, const QString &widestValue = QString());

} // namespace ui
