#pragma once

#include "exchange/ImportLabels.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {

// The two lists of the configuration-set dialog, without widgets: the labels still available (in
// alphabetical order) and the fields selected for the set (in line order). Each item is
// label + "," + start + "," + end; every label is in exactly one of the lists.
class ConfigSetLists
{
public:
    struct ButtonState
    {
        bool right = false;
        bool left = false; // also "&Delete"
        bool up = false;
        bool down = false;
        bool edit = false;
    };

    // Fills the available list with the database's labels (with columns 0,0) and the selected list
    // with the set's items; a selected item whose label is not available (another database's
    // label, an unknown label, or one met again further down) is dropped, so of a label listed
    // twice only the later entry stays.
    void load(ImportLabels::Database database, const QStringList &setItems);

    const QStringList &available() const { return mAvailable; }
    const QStringList &selected() const { return mSelected; }

    // Appends the highlighted available items, taken from the bottom of the list up.
    void moveRight(QList<int> highlighted);
    // Returns the selected field at index to its alphabetical place in the available list.
    void moveLeft(int index);
    // Swap with the field above or below; a negative index means the first field. Returns the
    // field's index afterwards (-1 when the list is empty).
    int moveUp(int index);
    int moveDown(int index);
    // New columns for a selected field; a column that is not a whole number is stored as 0.
    void setColumns(int index, const QString &start, const QString &end);

    static ButtonState buttons(int highlightedCount, int selectedIndex, int selectedCount, bool fixedLength);
    // A typed column: its whole number, or 0.
    static int columnValue(const QString &text);

private:
    int availableIndexOf(const QString &item) const;
    void insertAvailable(const QString &item);

    QStringList mAvailable;
    QStringList mSelected;
};

} // namespace exchange
