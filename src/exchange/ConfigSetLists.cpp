/*
 * Keeps the dialog's available and selected lists consistent as items move between them. load
 * builds both lists; moveRight and moveLeft shift items across; moveUp and moveDown reorder the
 * selected list; setColumns rewrites a selected item's columns. Available items are kept in
 * case-insensitive alphabetical order, which the binary search in insertAvailable relies on, while
 * moveRight appends to the end of the selected list. buttons computes which controls are enabled
 * from indexes and counts alone.
 */
#include "exchange/ConfigSetLists.h"

#include "exchange/ConfigSetFile.h"

#include <algorithm>

namespace exchange {

void ConfigSetLists::load(ImportLabels::Database database, const QStringList &setItems)
{
    mAvailable.clear();
    for (const QString &label : ImportLabels::labels(database))
        mAvailable << label + QStringLiteral(",0,0");
    mSelected = setItems;
    // The walk goes backwards, so removeAt never shifts indexes still to visit. For a label listed
    // twice, the later entry takes the available item first, and the earlier one then finds none
    // and is dropped.
    for (int i = int(mSelected.size()) - 1; i >= 0; --i) {
        // Matching is by label only, without regard to case; the set item's own columns are
        // replaced with 0,0 for the lookup.
        const int at = availableIndexOf(ConfigSetFile::itemLabel(mSelected[i]) + QStringLiteral(",0,0"));
        if (at < 0)
            mSelected.removeAt(i);
        else
            mAvailable.removeAt(at);
    }
}

void ConfigSetLists::moveRight(QList<int> highlighted)
{
    // Sorting in descending order and removing duplicates keeps each later takeAt index valid. For
    // example, [1, 3, 1] becomes [3, 1], so item 3 is appended before item 1.
    std::sort(highlighted.begin(), highlighted.end(), std::greater<int>());
    highlighted.erase(std::unique(highlighted.begin(), highlighted.end()), highlighted.end());
    for (const int i : highlighted) {
        if (i < 0 || i >= mAvailable.size())
            continue;
        mSelected << mAvailable.takeAt(i);
    }
}

void ConfigSetLists::moveLeft(int index)
{
    if (index < 0 || index >= mSelected.size())
        return;
    // The item is inserted at its sorted place as it stands, columns included.
    insertAvailable(mSelected.takeAt(index));
}

int ConfigSetLists::moveUp(int index)
{
    if (mSelected.isEmpty())
        return -1;
    // An index out of range is treated as the first field.
    if (index < 0 || index >= mSelected.size())
        index = 0;
    // The first field cannot move up and returns 0 unchanged.
    if (index > 0) {
        mSelected.swapItemsAt(index, index - 1);
        --index;
    }
    return index;
}

int ConfigSetLists::moveDown(int index)
{
    if (mSelected.isEmpty())
        return -1;
    if (index < 0 || index >= mSelected.size())
        index = 0;
    // The last field stays where it is and returns its own index.
    if (index < mSelected.size() - 1) {
        mSelected.swapItemsAt(index, index + 1);
        ++index;
    }
    return index;
}

void ConfigSetLists::setColumns(int index, const QString &start, const QString &end)
{
    if (index < 0 || index >= mSelected.size())
        return;
    // The label is trimmed and both columns pass through columnValue: start " 5 " and end "x" give
    // "Label,5,0".
    mSelected[index] = ConfigSetFile::itemLabel(mSelected[index]).trimmed() + QLatin1Char(',')
        + QString::number(columnValue(start)) + QLatin1Char(',') + QString::number(columnValue(end));
}

ConfigSetLists::ButtonState ConfigSetLists::buttons(int highlightedCount, int selectedIndex, int selectedCount,
                                                    bool fixedLength)
{
    ButtonState b;
    b.right = highlightedCount > 0;
    b.left = selectedIndex >= 0;
    // For selectedIndex 0 of 3, up is false and down is true. Edit needs fixed-length mode as well
    // as a selection.
    b.up = selectedIndex > 0;
    b.down = selectedIndex < selectedCount - 1;
    b.edit = selectedIndex >= 0 && fixedLength;
    return b;
}

int ConfigSetLists::columnValue(const QString &text)
{
    bool ok = false;
    // A value that is not a whole number or does not fit an int gives 0, e.g. "12a" gives 0.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

int ConfigSetLists::availableIndexOf(const QString &item) const
{
    for (int i = 0; i < mAvailable.size(); ++i) {
        // This is a linear search comparing whole items without regard to case.
        if (mAvailable[i].compare(item, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ConfigSetLists::insertAvailable(const QString &item)
{
    // lower_bound needs mAvailable sorted with this same comparator. An equal item is inserted
    // before the existing one.
    const auto at =
        std::lower_bound(mAvailable.begin(), mAvailable.end(), item,
                         [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    mAvailable.insert(at, item);
}

} // namespace exchange
