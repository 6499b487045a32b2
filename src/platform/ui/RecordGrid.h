#pragma once

#include <QString>

class QTableView;
class QWidget;

namespace ui {

// A read-only grid of records: whole rows, one at a time, no row numbers, the last column taking
// the rest of the width. It carries the object name the tests find it by.
QTableView *recordGrid(const QString &objectName, QWidget *parent);

} // namespace ui
