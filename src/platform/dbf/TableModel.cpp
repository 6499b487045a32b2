/*
 * Presents a Table cursor as a Qt table model whose rows are read lazily in batches and identified
 * by bookmarks. Columns are fields, lookups through another table or a function, or calculated
 * values. Each row keeps all its column values from when it was read, and lookup results are
 * cached per column and key until refresh. Edits are written through the cursor and posted at
 * once. A change that can reorder a row or filter it out triggers a queued full refresh, which
 * rereads as many rows as were shown.
 */
#include "platform/dbf/TableModel.h"

#include "platform/dbf/BorrowedCursor.h"
#include "platform/dbf/Filter.h"
#include "platform/dbf/KeyExpression.h"

#include <QRegularExpression>

#include <cmath>

namespace dbf {

namespace {

// Only numeric QVariant types count; numeric text does not.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

bool isBlankKey(const QVariant &key)
{
    // A number is never blank, not even 0; text is blank when only whitespace remains.
    return !key.isValid() || key.isNull() || (!isNumber(key) && key.toString().trimmed().isEmpty());
}

// Numbers compare by value, so int 5 equals double 5.0. Dates compare as dates. Text compares
// without trailing whitespace, so "AB  " equals "AB".
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (isNumber(a) || isNumber(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    return a.toString().remove(trailing) == b.toString().remove(trailing);
}

} // namespace

TableModel::TableModel(Table *cursor, QObject *parent)
    : QAbstractTableModel(parent)
    , mCursor(cursor)
{
    // A missing or closed cursor starts at the end, so no fetch is tried.
    mAtEnd = !mCursor || !mCursor->isOpen();
}

TableModel::~TableModel() = default;

int TableModel::addColumn(Column column)
{
    beginInsertColumns(QModelIndex(), mColumns.size(), mColumns.size());
    mColumns.append(std::move(column));
    // Rows already read get a placeholder value so each row keeps one value per column; refresh
    // then reads the real values.
    for (Row &r : mRows)
        r.values.append(QVariant());
    endInsertColumns();
    if (!mRows.isEmpty()) // rows read before the column existed lack its values
        refresh();
    return mColumns.size() - 1;
}

TableModel::Column TableModel::fieldColumn(Kind kind, const QString &caption, const QString &field) const
{
    Column c;
    c.kind = kind;
    c.caption = caption;
    c.field = field;
    c.fieldIndex = mCursor->fieldIndex(field);
    if (c.fieldIndex < 0)
        throw DbfError(mCursor->path(),
                       QStringLiteral("there is no field %1 for the column \"%2\"").arg(field, caption));
    return c;
}

int TableModel::addField(const QString &field, const QString &caption, bool editable)
{
    Column c = fieldColumn(Kind::Field, caption, field);
    c.editable = editable;
    return addColumn(std::move(c));
}

int TableModel::addLookup(const QString &caption, const QString &keyField, Table *lookup,
                          const QString &lookupKeyField, const QString &resultField)
{
    Column c = fieldColumn(Kind::TableLookup, caption, keyField);
    if (!lookup || lookup->fieldIndex(lookupKeyField) < 0 || lookup->fieldIndex(resultField) < 0)
        throw DbfError(lookup ? lookup->path() : QString(),
                       QStringLiteral("there is no field %1 or %2 to look up").arg(lookupKeyField, resultField));
    c.lookup = lookup;
    c.lookupKeyField = lookupKeyField;
    c.resultField = resultField;
    return addColumn(std::move(c));
}

int TableModel::addLookup(const QString &caption, const QString &keyField, const KeyLookup &lookup)
{
    Column c = fieldColumn(Kind::FunctionLookup, caption, keyField);
    c.keyLookup = lookup;
    return addColumn(std::move(c));
}

int TableModel::addCalculated(const QString &caption, const Calculation &calculation)
{
    Column c;
    c.kind = Kind::Calculated;
    c.caption = caption;
    c.calculation = calculation;
    return addColumn(std::move(c));
}

void TableModel::setFormatter(int column, const Formatter &formatter)
{
    // Out-of-range columns are ignored.
    if (column < 0 || column >= mColumns.size())
        return;
    mColumns[column].formatter = formatter;
    if (!mRows.isEmpty())
        emit dataChanged(index(0, column), index(mRows.size() - 1, column), {Qt::DisplayRole});
}

bool TableModel::cursorCanMove() const
{
    // Only a browsing cursor may be moved to read rows, so an edit in progress is never disturbed.
    return mCursor && mCursor->isOpen() && mCursor->state() == Table::State::Browse;
}

TableModel::Row TableModel::readRow()
{
    // mRowsRead counts every row read, rereads by refresh and refreshRow included.
    ++mRowsRead;
    Row r;
    r.bookmark = mCursor->bookmark();
    r.values.reserve(mColumns.size());
    for (int i = 0; i < mColumns.size(); ++i) {
        const Column &c = mColumns.at(i);
        switch (c.kind) {
        case Kind::Field: r.values.append(mCursor->value(c.fieldIndex)); break;
        case Kind::TableLookup:
        case Kind::FunctionLookup: r.values.append(lookupValue(i, mCursor->value(c.fieldIndex))); break;
        case Kind::Calculated: r.values.append(c.calculation ? c.calculation(*mCursor) : QVariant()); break;
        }
    }
    return r;
}

QVariant TableModel::lookupValue(int column, const QVariant &key)
{
    const Column &c = mColumns.at(column);
    // The cache key joins the column number and the key's text with a separator character.
    const QString cacheKey = QString::number(column) + QChar(0x1F) + key.toString();
    const auto cached = mLookupCache.constFind(cacheKey);
    if (cached != mLookupCache.constEnd())
        return *cached;
    QVariant value;
    if (c.kind == Kind::FunctionLookup) {
        value = c.keyLookup ? c.keyLookup(key) : QVariant();
    } else {
        // A blank key, or a lookup cursor that cannot move, returns nothing without caching, so
        // the lookup is tried again on the next read. Function lookups are cached whatever the
        // key.
        if (isBlankKey(key))
            return QVariant();
        // A lookup cursor in use by its own window cannot move; show nothing rather than
        // disturb the edit, and look again next time.
        if (!c.lookup->isOpen() || c.lookup->state() != Table::State::Browse)
            return QVariant();
        value = tableLookup(c, key);
    }
    mLookupCache.insert(cacheKey, value);
    return value;
}

QVariant TableModel::tableLookup(const Column &c, const QVariant &key) const
{
    Table &t = *c.lookup;
    BorrowedCursor borrowed(t);
    // The search runs through the tag named after the lookup key field, switching to it only when
    // another tag is current.
    if (t.currentTag().compare(c.lookupKeyField, Qt::CaseInsensitive) != 0)
        t.setCurrentTag(c.lookupKeyField);
    // A text search may land on a longer key that starts with this one; only an
    // equal key counts.
    if (t.findKey({key}) && sameKey(t.value(c.lookupKeyField), key))
        return t.value(c.resultField);
    return QVariant();
}

QVector<TableModel::Row> TableModel::readRows(int rows, bool *lostPlace)
{
    QVector<Row> fresh;
    *lostPlace = false;
    BorrowedCursor borrowed(*mCursor);
    // With no rows yet, reading starts at the first record; otherwise it resumes after the last
    // row read.
    if (mRows.isEmpty()) {
        mCursor->first();
    } else if (mCursor->gotoBookmark(mRows.last().bookmark)) {
        mCursor->next();
    } else {
        *lostPlace = true; // the last row read was deleted or left the filter meanwhile
        return fresh;
    }
    while (fresh.size() < rows && !mCursor->eof()) {
        fresh.append(readRow());
        mCursor->next();
    }
    mAtEnd = mCursor->eof();
    return fresh;
}

int TableModel::fetch(int rows)
{
    if (mAtEnd || !cursorCanMove())
        return 0;
    bool lostPlace = false;
    const QVector<Row> fresh = readRows(rows, &lostPlace);
    if (lostPlace) {
        // The lost place is repaired by a full refresh, queued so the model is not reset inside
        // this fetch; no rows are added now.
        QMetaObject::invokeMethod(this, &TableModel::refresh, Qt::QueuedConnection);
        return 0;
    }
    if (!fresh.isEmpty()) {
        beginInsertRows(QModelIndex(), mRows.size(), mRows.size() + fresh.size() - 1);
        mRows += fresh;
        endInsertRows();
    }
    return fresh.size();
}

bool TableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !mAtEnd;
}

void TableModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        fetch(mBatchSize);
}

int TableModel::rowOf(Bookmark bookmark)
{
    // A zero bookmark is never searched for.
    if (bookmark == 0)
        return -1;
    int from = 0;
    for (;;) {
        for (int i = from; i < mRows.size(); ++i)
            if (mRows.at(i).bookmark == bookmark)
                return i;
        from = mRows.size();
        // Unread rows are fetched at least 1000 at a time until the bookmark appears or nothing
        // more can be read, so one call may load the whole table.
        if (fetch(qMax(mBatchSize, 1000)) == 0)
            return -1;
    }
}

int TableModel::rowOfCursor()
{
    if (!mCursor || !mCursor->isOpen() || mCursor->recNo() == 0)
        return -1;
    return rowOf(mCursor->bookmark());
}

bool TableModel::moveCursorTo(int row)
{
    if (row < 0 || row >= mRows.size() || !mCursor || !mCursor->isOpen())
        return false;
    // The edited row is posted, or a pending search key cancelled, before the cursor moves.
    if (mCursor->state() == Table::State::Edit || mCursor->state() == Table::State::Append)
        mCursor->post(); // leaving a row saves it, as everywhere in the program
    else if (mCursor->state() == Table::State::SetKey)
        mCursor->cancel();
    return mCursor->gotoBookmark(mRows.at(row).bookmark);
}

void TableModel::refresh()
{
    // As many rows as were shown are read again, so the grid keeps its place.
    const int shown = mRows.size();
    beginResetModel();
    mRows.clear();
    mLookupCache.clear();
    mAtEnd = !mCursor || !mCursor->isOpen();
    // mRows is empty at this point, so readRows starts at the first record and cannot lose its
    // place.
    if (shown > 0 && !mAtEnd && cursorCanMove()) {
        bool lostPlace = false;
        mRows = readRows(shown, &lostPlace);
    }
    endResetModel();
}

void TableModel::refreshRow(int row)
{
    if (row < 0 || row >= mRows.size() || !cursorCanMove())
        return;
    Row fresh;
    bool found = false;
    {
        BorrowedCursor borrowed(*mCursor);
        found = mCursor->gotoBookmark(mRows.at(row).bookmark);
        if (found)
            fresh = readRow();
    }
    // A row the cursor can no longer reach leaves the model.
    if (!found) {
        beginRemoveRows(QModelIndex(), row, row);
        mRows.remove(row);
        endRemoveRows();
        return;
    }
    mRows[row] = fresh;
    emit dataChanged(index(row, 0), index(row, mColumns.size() - 1));
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mRows.size();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mColumns.size();
}

QString TableModel::displayText(const Column &c, const QVariant &value) const
{
    // A column formatter overrides all default formatting, null values included.
    if (c.formatter)
        return c.formatter(value);
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    // Logical values are shown as a check box through CheckStateRole, so they have no text.
    case QMetaType::Bool: return QString();
    case QMetaType::Double: {
        // Doubles in field columns use the field's decimals, e.g. 3.5 with 2 decimals shows as
        // "3.50". Lookup and calculated doubles use the default QString::number form.
        const int decimals = c.kind == Kind::Field ? mCursor->fields().at(c.fieldIndex).decimals : -1;
        return decimals >= 0 ? QString::number(value.toDouble(), 'f', decimals)
                             : QString::number(value.toDouble());
    }
    default: return value.toString();
    }
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.size() || index.column() >= mColumns.size())
        return QVariant();
    const Column &c = mColumns.at(index.column());
    const QVariant &value = mRows.at(index.row()).values.at(index.column());
    switch (role) {
    case Qt::DisplayRole: return displayText(c, value);
    case Qt::EditRole: return value;
    case Qt::CheckStateRole:
        // Only logical field columns carry a check state.
        if (c.kind == Kind::Field && mCursor->fields().at(c.fieldIndex).type == FieldType::Logical)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (isNumber(value))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default: return QVariant();
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= mColumns.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column &c = mColumns.at(index.column());
    // Editable logical fields are toggled through their check box rather than edited as text.
    if (c.kind == Kind::Field && c.editable) {
        if (mCursor->fields().at(c.fieldIndex).type == FieldType::Logical)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= mRows.size() || index.column() >= mColumns.size())
        return false;
    const Column &c = mColumns.at(index.column());
    if (c.kind != Kind::Field || !c.editable || !mCursor || !mCursor->isOpen())
        return false;
    const FieldDef def = mCursor->fields().at(c.fieldIndex);
    QVariant v = value;
    // A check-box toggle becomes a bool; any other role than EditRole is refused.
    if (role == Qt::CheckStateRole && def.type == FieldType::Logical)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;

    // A grid editor hands back text; store it as the field's type, refusing what does not fit.
    if (v.typeId() == QMetaType::QString && def.type != FieldType::Character && def.type != FieldType::Memo) {
        const QString text = v.toString().trimmed();
        bool ok = true;
        if (text.isEmpty()) {
            v = QVariant();
        } else if (def.type == FieldType::Date) {
            const QDate date = Filter::parseShortDate(text);
            ok = date.isValid();
            v = date;
        } else if (def.type == FieldType::Numeric) {
            const double number = text.toDouble(&ok);
            ok = ok && std::isfinite(number);
            v = number;
        } else if (def.type == FieldType::Logical) {
            // A logical is true only when its text starts with T or Y, in either case.
            v = QStringLiteral("TtYy").contains(text.at(0));
        }
        // A failed conversion raises DbfError rather than returning false, so the message can name
        // the field.
        if (!ok)
            throw DbfError(mCursor->path(),
                           QStringLiteral("\"%1\" is not a valid value for the field %2").arg(text, def.name));
    }

    const Row &row = mRows.at(index.row());
    // If the cursor is already editing this row, that edit continues. Otherwise the cursor moves
    // there, posting any other edit, and starts a new one.
    const bool editingThisRow = mCursor->state() == Table::State::Edit && mCursor->bookmark() == row.bookmark;
    if (!editingThisRow) {
        if (!moveCursorTo(index.row()))
            return false;
        mCursor->edit();
    }
    mCursor->setValue(def.name, v);
    mCursor->post(); // a failed post leaves the row as stored and raises the error
    // The row is read again so the grid shows the values as stored.
    mRows[index.row()] = readRow();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), mColumns.size() - 1));
    if (mayMoveRow(c.fieldIndex)) // later, so the editor that called us has finished
        QMetaObject::invokeMethod(this, &TableModel::refresh, Qt::QueuedConnection);
    return true;
}

// True when a change of the field can move the row in the cursor's order or take
// it out of the cursor's filter.
bool TableModel::mayMoveRow(int fieldIndex) const
{
    // An active, non-empty filter may drop the row whatever field changed.
    if (mCursor->isFiltered() && !mCursor->filter().isEmpty())
        return true;
    const QString tag = mCursor->currentTag();
    if (tag.isEmpty())
        return false;
    const QList<TagDef> tags = mCursor->tags();
    for (const TagDef &t : tags) {
        if (t.name.compare(tag, Qt::CaseInsensitive) != 0)
            continue;
        try {
            // Only the current tag's key expression matters.
            return KeyExpression::parse(t.expression, mCursor->fields(), mCursor->path())
                .fieldIndexes()
                .contains(fieldIndex);
        } catch (const DbfError &) {
            // An expression we cannot read may use any field: assume the edit can move the row.
            return true;
        }
    }
    // The current tag is not among the tags: there is no expression to check, so the order is
    // taken as unchanged.
    return false;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < mColumns.size())
        return mColumns.at(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace dbf
