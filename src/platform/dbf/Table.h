#pragma once

#include "platform/dbf/DbfError.h"
#include "platform/dbf/FieldDef.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dbf {

// Position of a row that survives moves and changes: its record number (1-based).
using Bookmark = quint32;

// One cursor on a shared dBASE table. Several cursors, in one process or in several, may have the
// same table open; each reads through to the files, so a change posted by any of them is seen by
// the others at their next move (first, last, find, goto, refresh, edit, record count; next and
// prior in record order read rows in blocks and look again when they leave a block). Index tags
// follow those changes too. A row in edit state holds a record lock that every other cursor can
// test. Errors are raised as DbfError naming the file and the cause.
class Table
{
public:
    enum class State { Inactive, Browse, Edit, Append, SetKey };

    Table();
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Creates a new table (and its .dbt when there is a memo field, and its .mdx when tags are
    // given), replacing files of the same name. The name keeps the given spelling unless a file of
    // that name exists in another case.
    static void create(const QString &path, const QList<FieldDef> &fields, const QList<TagDef> &tags = {});

    // Opens the table; the path's file name is matched without regard to case. Shared opens
    // coexist; an exclusive open fails at once while anyone else has the table open. A shared
    // open waits up to ten seconds while another cursor has the table alone (a pack, a rebuild of
    // its index), then fails.
    void open(const QString &path, bool exclusive = false);
    // Cancels a pending edit, makes posted changes durable and closes.
    void close();
    bool isOpen() const;
    QString path() const; // the file actually opened
    State state() const;

    // Layout
    QList<FieldDef> fields() const;
    int fieldCount() const;
    int fieldIndex(const QString &name) const; // -1 when absent; names match without regard to case
    bool hasField(const QString &name) const;

    // Navigation in the current order (a tag, or record order), inside the range and filter.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const; // moved past the last row, or no rows
    bool bof() const; // moved before the first row, or no rows
    bool isEmpty() const;
    int recordCount() const; // visible rows in the current range and filter
    // Differs from the value last returned whenever the table's rows changed since (a post, an
    // append, a delete or a pack, by any cursor or workstation). A window showing a list drawn
    // from the table compares it to know when the list must be filled again.
    quint64 changeStamp() const;
    quint32 recNo() const; // record number of the current row, 0 when none
    Bookmark bookmark() const;
    // Moves to the row; false (cursor stays) when it is deleted, or outside the range or filter.
    bool gotoBookmark(Bookmark bookmark);
    // Puts this cursor on the other cursor's current row (same table file).
    bool gotoCursor(const Table &other);
    // Reads the current row again from the file (picks up changes of other workstations).
    void refresh();

    // Typed field reads of the current row (or the edit buffer in edit/append state).
    QString text(const QString &field) const; // right-trimmed for C; memo text for M
    int integer(const QString &field) const;
    double number(const QString &field) const;
    QDate date(const QString &field) const; // null when blank
    bool boolean(const QString &field) const;
    // The same by field number (fieldIndex()), for loops over every field.
    QString text(int fieldIndex) const;
    int integer(int fieldIndex) const;
    double number(int fieldIndex) const;
    QDate date(int fieldIndex) const;
    bool boolean(int fieldIndex) const;
    QString memo(const QString &field) const;
    QByteArray memoBytes(const QString &field) const;
    bool isNull(const QString &field) const; // blank field, empty memo
    // QString for C/M, double for N (int when the field has no decimals), QDate for D, bool for
    // L; an invalid QVariant when null.
    QVariant value(const QString &field) const;
    QVariant value(int fieldIndex) const;

    // Field writes; allowed in edit, append and set-key state.
    void setText(const QString &field, const QString &value);
    void setInteger(const QString &field, int value);
    void setNumber(const QString &field, double value);
    void setDate(const QString &field, const QDate &value); // a null date blanks the field
    void setBoolean(const QString &field, bool value);
    void setMemo(const QString &field, const QString &value);
    void setMemoBytes(const QString &field, const QByteArray &value);
    void setValue(const QString &field, const QVariant &value); // invalid QVariant = null
    void setNull(const QString &field);
    // Assigns every non-null field of the source's current row to the field of the same name here.
    void copyFieldsFrom(const Table &source);

    // Editing. edit() takes the record lock (a DbfError when another cursor holds it);
    // post() writes the row through to the file at once and releases the lock. A post that fails
    // raises its error with the cursor back on the row as stored, browsing, the lock released:
    // the edit is dropped, so no later move posts it again.
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord(); // marks the current row deleted; it disappears from every order
    // Writes posted changes to stable storage (fdatasync).
    void flush();

    // Record locks: true when another cursor (in this or another process) holds the lock on the
    // current row. Never takes or disturbs a lock.
    bool isRecordLocked() const;
    // True when this cursor holds the lock on its current row (edit state).
    bool holdsRecordLock() const;

    // Production index
    QList<TagDef> tags() const;
    void addTag(const QString &name, const QString &expression);
    void setCurrentTag(const QString &name); // empty: record order
    QString currentTag() const;
    // Orders by the tag keyed on these fields ("ACTNUMBER", "CATIDENT;SUBIDENT"); empty: record
    // order. A DbfError when no tag has that key.
    void setOrderByFields(const QString &fieldList);
    // Exact match on the current tag; the cursor stays put and false is returned on no match.
    // One value per leading key field (fewer values match on the leading fields only).
    bool findKey(const QVariantList &values);
    // Moves to the first row whose key is >= the given values (eof when none).
    void findNearest(const QVariantList &values);
    // Set-key state: field writes fill a search key; gotoKey/gotoNearest then search with it.
    void setKey();
    bool gotoKey();
    void gotoNearest();

    // Range on the current tag: only rows whose key starts with the key of the values are seen.
    void setRange(const QVariantList &values);
    void cancelRange();
    // Master-detail: this cursor (on a tag whose leading field is the link field) follows the
    // master's current value of masterField. Null master clears the link.
    void setMasterLink(Table *master, const QString &masterField);

    // Filters: "FIELD op 'literal' [AND ...]"; switched on and off as a whole.
    void setFilter(const QString &text, std::function<QDate(const QString &)> parseDate = {});
    QString filter() const;
    void setFiltered(bool on);
    bool isFiltered() const;

    // Removes deleted rows, compacts the memo file and rebuilds the index; needs an exclusive open.
    void pack();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dbf
