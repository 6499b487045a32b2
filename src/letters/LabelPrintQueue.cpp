/*
 * Keeps the shared label queue table in step with the window. Each change to a row is posted and
 * flushed as soon as it is made, so the file holds it. Bulk operations walk the whole cursor from
 * its first row, and tickedRows reads the ticked rows back in cursor order. Callers open the
 * cursor through open before any other call, and no other method here opens or closes it.
 */
#include "letters/LabelPrintQueue.h"

#include "core/TableRoutines.h"

namespace letters {

const QString LabelPrintQueue::FileName = QStringLiteral("Labels.dbf");

namespace {

// Cuts value to the declared length of the Character field whose name matches field, ignoring
// case. For a field of another type, or a name the table lacks, the value passes whole. For
// example, a 30-wide NAME field turns a 40-character name into its first 30 characters.
QString fitted(const dbf::Table &cursor, const QString &field, const QString &value)
{
    for (const auto &f : cursor.fields())
        if (f.name.compare(field, Qt::CaseInsensitive) == 0 && f.type == dbf::FieldType::Character)
            return value.left(f.length);
    return value;
}

} // namespace

bool LabelPrintQueue::open(dbf::Table &cursor)
{
    return qmk::OpenDataTable(cursor, FileName);
}

void LabelPrintQueue::postFlushed(dbf::Table &cursor)
{
    cursor.post();
    cursor.flush();
}

void LabelPrintQueue::setAllIncluded(dbf::Table &cursor, bool flag, const std::function<void()> &betweenRows)
{
    // A pending edit or append is posted first; otherwise the guard's destructor below would
    // cancel it and lose it.
    if (cursor.state() == dbf::Table::State::Edit || cursor.state() == dbf::Table::State::Append)
        postFlushed(cursor);
    // Bookmark 0 means there is no row to return to, and the guard then puts the cursor on the
    // first row.
    const bool hadRow = !cursor.isEmpty() && !cursor.eof() && !cursor.bof();
    const dbf::Bookmark here = hadRow ? cursor.bookmark() : 0;
    // Restores the cursor on every exit, including an exception from a row edit or from
    // betweenRows. An unfinished edit is cancelled, then the cursor returns to the saved row, or
    // to the first row if that row cannot be reached or there was none.
    struct Return
    {
        dbf::Table &cursor;
        dbf::Bookmark here;
        ~Return()
        {
            if (cursor.state() != dbf::Table::State::Browse)
                cursor.cancel();
            if (here == 0 || !cursor.gotoBookmark(here))
                cursor.first();
        }
    } back{cursor, here};
    for (cursor.first(); !cursor.eof(); cursor.next()) {
        // Only rows whose tick differs are edited, so a queue that is already all ticked is walked
        // without writing.
        if (cursor.boolean(QStringLiteral("INCLUDE")) != flag) {
            cursor.edit();
            cursor.setBoolean(QStringLiteral("INCLUDE"), flag);
            cursor.post();
        }
        if (betweenRows)
            betweenRows();
    }
    // One flush after all the row posts.
    cursor.flush();
}

void LabelPrintQueue::removeAll(dbf::Table &cursor, const std::function<void()> &betweenRows)
{
    // An unposted edit is dropped rather than saved, since every row is deleted anyway.
    if (cursor.state() != dbf::Table::State::Browse)
        cursor.cancel();
    cursor.first();
    // Each pass deletes the top row and starts again from first, so the loop does not depend on
    // where a delete leaves the cursor. The eof check ends it if first reaches no row while
    // isEmpty still reports rows.
    while (!cursor.isEmpty()) {
        cursor.first();
        if (cursor.eof())
            break;
        cursor.deleteRecord();
        if (betweenRows)
            betweenRows();
    }
    cursor.flush();
}

std::vector<LabelAddressee> LabelPrintQueue::tickedRows(dbf::Table &cursor)
{
    std::vector<LabelAddressee> rows;
    // The walk leaves the cursor at eof, and unticked rows are skipped.
    for (cursor.first(); !cursor.eof(); cursor.next()) {
        if (!cursor.boolean(QStringLiteral("INCLUDE")))
            continue;
        LabelAddressee a;
        a.include = true;
        a.contact = cursor.text(QStringLiteral("CONTACT"));
        a.name = cursor.text(QStringLiteral("NAME"));
        a.address = cursor.text(QStringLiteral("ADDRESS"));
        rows.push_back(a);
    }
    return rows;
}

void LabelPrintQueue::add(dbf::Table &cursor, const LabelAddressee &row)
{
    // CONTACT and NAME are cut to their field widths, while ADDRESS is a memo and is stored whole.
    cursor.append();
    cursor.setText(QStringLiteral("CONTACT"), fitted(cursor, QStringLiteral("CONTACT"), row.contact));
    cursor.setText(QStringLiteral("NAME"), fitted(cursor, QStringLiteral("NAME"), row.name));
    cursor.setMemo(QStringLiteral("ADDRESS"), row.address);
    cursor.setBoolean(QStringLiteral("INCLUDE"), row.include);
    postFlushed(cursor);
}

} // namespace letters
