#pragma once

#include "platform/dbf/Table.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

#include <functional>

namespace dbf {

// A grid's view of a cursor: the rows the cursor sees (its current tag, range,
// master link and filter), in its order, with columns chosen by field name plus
// lookup and calculated columns.
//
// Rows are read on demand: the model reads a batch when the view scrolls near the
// end of what it has (canFetchMore/fetchMore), so a large table opens at once.
// Reading moves the cursor and puts it back where it was; while the cursor is in
// edit or append state nothing is read. Edits made in a cell are posted through
// the cursor, which is then left on the edited row. A failed edit or post raises
// the engine's DbfError.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Lookup columns and calculated columns get the cursor positioned on the row.
    using Calculation = std::function<QVariant(const Table &row)>;
    using KeyLookup = std::function<QVariant(const QVariant &key)>;
    using Formatter = std::function<QString(const QVariant &value)>;

    explicit TableModel(Table *cursor, QObject *parent = nullptr);
    ~TableModel() override;

    Table *cursor() const { return mCursor; }

    // Each returns the new column's number. Throws DbfError for an unknown field.
    int addField(const QString &field, const QString &caption, bool editable = false);
    // The value of resultField of the row of `lookup` whose lookupKeyField equals this
    // row's keyField, found on the lookup table's tag named lookupKeyField; empty when
    // the key is blank or no row has it. The lookup cursor's tag and position are kept.
    int addLookup(const QString &caption, const QString &keyField, Table *lookup, const QString &lookupKeyField,
                  const QString &resultField);
    // The value a function gives for this row's keyField (a name from a list, say).
    int addLookup(const QString &caption, const QString &keyField, const KeyLookup &lookup);
    int addCalculated(const QString &caption, const Calculation &calculation);
    // Text shown for a column's values; by default dates read MM/dd/yyyy, numbers
    // show the field's decimals and logical fields show a check box.
    void setFormatter(int column, const Formatter &formatter);

    // The row of a bookmark, reading further until the row is found; -1 when the
    // cursor does not see it.
    int rowOf(Bookmark bookmark);
    int rowOfCursor();
    // Puts the cursor on a row of the model; false when the row has gone.
    bool moveCursorTo(int row);

    // Reads the rows again (as many as were read before) and looks every value up
    // again; call after changing the cursor's tag, range, filter or master row and after
    // posting changes elsewhere. An edit made in the grid that can move its row
    // (a key or filter field) refreshes by itself.
    void refresh();
    // Reads one row again (after it was posted elsewhere, say).
    void refreshRow(int row);

    // Rows read from the cursor since the model was made (for tests and tuning).
    int rowsRead() const { return mRowsRead; }
    void setBatchSize(int rows) { mBatchSize = qMax(1, rows); }

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

private:
    enum class Kind { Field, TableLookup, FunctionLookup, Calculated };
    struct Column
    {
        Kind kind = Kind::Field;
        QString caption;
        QString field; // Field: the field shown; lookups: the key field
        int fieldIndex = -1;
        bool editable = false;
        Table *lookup = nullptr;
        QString lookupKeyField;
        QString resultField;
        KeyLookup keyLookup;
        Calculation calculation;
        Formatter formatter;
    };
    struct Row
    {
        Bookmark bookmark = 0;
        QVector<QVariant> values;
    };

    Column fieldColumn(Kind kind, const QString &caption, const QString &field) const;
    int addColumn(Column column);
    bool cursorCanMove() const;
    Row readRow();
    QVariant lookupValue(int column, const QVariant &key);
    QVariant tableLookup(const Column &c, const QVariant &key) const;
    QString displayText(const Column &c, const QVariant &value) const;
    QVector<Row> readRows(int rows, bool *lostPlace);
    int fetch(int rows);
    bool mayMoveRow(int fieldIndex) const;

    Table *mCursor = nullptr;
    QVector<Column> mColumns;
    QVector<Row> mRows;
    QHash<QString, QVariant> mLookupCache; // column number + key -> value
    bool mAtEnd = false;
    int mBatchSize = 100;
    int mRowsRead = 0;
};

} // namespace dbf
