#pragma once

#include <QString>

class QFontMetrics;
class QTableView;
class QWidget;

namespace ui {

// A read-only grid of records: whole rows, one at a time, no row numbers, the last column taking
// the rest of the width. It carries the object name the tests find it by.
QTableView *recordGrid(const QString &objectName, QWidget *parent);

// The width one character of a column takes: the widest digit, or a capital letter of average
// width where capitals are wider.
int characterWidth(const QFontMetrics &metrics);

// Sets a column's width: room for the given number of digits and capitals, but never less than
// its title or the widest text its format gives (a date, an amount) needs, so neither is cut.
// Call after the grid has its model (the title is the model's header).
void fitColumn(QTableView *grid, int column, int characters, const QString &widestValue = QString());

} // namespace ui
