/*
 * Tracks a row shown field by field: for each tracked field, the value last shown and whether this
 * workstation has changed it since, keyed by the upper-case field name, with mOrder keeping the
 * order the fields were tracked in. A window calls track for each field and shown when it displays
 * one, start before editing, takeKeystroke on a field's first key, a store method to move the
 * typed value into the edit buffer, and then post or cancel. Each store resets the field to
 * unchanged with the buffered value as shown. changedElsewhere compares every field not changed
 * here with the table's current value.
 */
#include "accounts/RowEditState.h"

#include "core/DateFormat.h"
#include "core/StorableText.h"
#include "core/TextRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/Table.h"

#include <QRegularExpression>

#include <cmath>

namespace accounts {

namespace {

dbf::FieldType typeOf(const dbf::Table &t, const QString &field)
{
    // A field the table lacks is treated as text, so storeText takes its plain-text path.
    const int i = t.fieldIndex(field);
    return i < 0 ? dbf::FieldType::Character : t.fields().at(i).type;
}

// Empty when the value fits the number field as it is stored (rounded to the field's decimals);
// otherwise the largest number the field holds, as the user would type it.
QString largestNumber(const dbf::Table &t, const QString &field, double value)
{
    const int i = t.fieldIndex(field);
    if (i < 0)
        return {};
    const dbf::FieldDef &def = t.fields().at(i);
    // The value is formatted the way the field stores it: 2 decimals turn 1234.567 into "1234.57".
    QByteArray stored = QByteArray::number(value, 'f', def.decimals);
    // All zeros after a minus sign, such as -0.001 giving "-0.00", is stored without the sign, so
    // the sign must not count against the length.
    if (stored.startsWith('-') && stored.count('0') + stored.count('.') == stored.size() - 1)
        stored.remove(0, 1); // -0.00 is stored as 0.00
    // Example: in a field of length 8 with 2 decimals, 123456.789 gives "123456.79", 9 characters,
    // which is too long.
    if (stored.size() <= def.length)
        return {};
    // The whole part leaves room for the point and the decimals: length 8 with 2 decimals gives
    // "99999.99". qMax keeps at least one whole digit, so length 3 with 2 decimals gives "9.99".
    const int whole = def.decimals > 0 ? def.length - def.decimals - 1 : def.length;
    QString largest(qMax(whole, 1), QLatin1Char('9'));
    if (def.decimals > 0)
        largest += QLatin1Char('.') + QString(def.decimals, QLatin1Char('9'));
    return largest;
}

} // namespace

RowEditState::RowEditState(dbf::Table *table, std::function<bool(dbf::Table &)> makeRow)
    : mTable(table)
    , mMakeRow(std::move(makeRow))
{
}

bool RowEditState::isEditing() const
{
    return mTable->isOpen()
        && (mTable->state() == dbf::Table::State::Edit || mTable->state() == dbf::Table::State::Append);
}

bool RowEditState::hasRow() const
{
    // A row exists while one is being edited or appended, even in a table that is otherwise empty.
    return isEditing() || (mTable->isOpen() && !mTable->isEmpty());
}

RowEditState::Start RowEditState::start(QString *reason)
{
    if (isEditing())
        return Start::AlreadyEditing;
    if (!mTable->isOpen())
        return Start::NoRow;
    try {
        // An empty table has nothing to edit, so the row is made through makeRow, which may
        // decline and give NoRow.
        if (mTable->isEmpty()) {
            if (!mMakeRow || !mMakeRow(*mTable))
                return Start::NoRow;
        } else {
            mTable->edit();
        }
    } catch (const dbf::DbfError &e) {
        // Only a lock held elsewhere is "another workstation"; any other fault says what it is.
        if (e.isLockConflict())
            return Start::HeldElsewhere;
        // After any other fault, a browsing table with rows whose own current bookmark can no
        // longer be reached means the row is gone.
        if (mTable->state() == dbf::Table::State::Browse && !mTable->isEmpty()
            && !mTable->gotoBookmark(mTable->bookmark()))
            return Start::Gone;
        if (reason)
            *reason = QString::fromUtf8(e.what());
        return Start::Failed;
    }
    return Start::Started;
}

void RowEditState::track(const QString &field)
{
    const QString key = field.toUpper();
    // Tracking the same field twice resets its state but keeps one entry in mOrder.
    if (!mFields.contains(key))
        mOrder << key;
    mFields.insert(key, FieldState{});
}

void RowEditState::shown(const QString &field)
{
    // Indexing creates an entry for a field that was never tracked; it is not added to mOrder, so
    // changedElsewhere does not report it.
    FieldState &f = mFields[field.toUpper()];
    f.changedHere = false;
    f.shown = hasRow() ? mTable->value(field) : QVariant();
}

void RowEditState::stored(const QString &field)
{
    FieldState &f = mFields[field.toUpper()];
    f.changedHere = false;
    f.shown = mTable->value(field);
}

bool RowEditState::changedHere(const QString &field) const
{
    return mFields.value(field.toUpper()).changedHere;
}

bool RowEditState::takeKeystroke(const QString &field)
{
    FieldState &f = mFields[field.toUpper()];
    // Later keystrokes pass once the first one was taken.
    if (f.changedHere)
        return true;
    // The stored value moved away from what was shown, so another save happened since; the
    // keystroke is refused and the field stays unchanged here.
    if (mTable->value(field) != f.shown)
        return false;
    f.changedHere = true;
    return true;
}

QStringList RowEditState::changedElsewhere(const QString &except) const
{
    QStringList changed;
    // An inactive or closed cursor has no values to compare, so nothing is reported.
    if (!mTable->isOpen() || mTable->state() == dbf::Table::State::Inactive)
        return changed;
    for (const QString &field : mOrder) {
        const FieldState &f = mFields[field];
        if (field.compare(except, Qt::CaseInsensitive) != 0 && !f.changedHere && mTable->value(field) != f.shown)
            changed << field;
    }
    return changed;
}

RowEditState::Refusal RowEditState::refuse(const QString &message, int at, int length) const
{
    return Refusal{message, at, length};
}

RowEditState::Refusal RowEditState::storeText(const QString &field, const QString &typed, const QString &caption)
{
    // Dates and numbers are read trimmed, while text is checked and stored as typed, so a
    // refusal's position indexes the text the user sees.
    const QString text = typed.trimmed();
    switch (typeOf(*mTable, field)) {
    case dbf::FieldType::Date: {
        // An empty text clears the date.
        const QDate date = text.isEmpty() ? QDate() : qmk::DateFormat::parseDate(text);
        if (!text.isEmpty() && !date.isValid())
            return refuse(QStringLiteral("'%1' is not a valid date for %2.").arg(text, caption));
        mTable->setDate(field, date);
        break;
    }
    case dbf::FieldType::Numeric:
        if (text.isEmpty()) {
            mTable->setNull(field);
        } else {
            bool ok = false;
            const double value = qmk::ParseAmount(text).toDouble(&ok);
            // At least one digit and only digits, $ , . ( ) - and spaces: "1e5" and "12 kg" are
            // refused.
            const bool looksNumeric = text.contains(QRegularExpression(QStringLiteral("[0-9]")))
                && !text.contains(QRegularExpression(QStringLiteral("[^0-9$,.()\\- ]")));
            // A parsed value that is not finite is refused along with text that does not read as a
            // number.
            if (!ok || !looksNumeric || !std::isfinite(value))
                return refuse(QStringLiteral("'%1' is not a valid number for %2.").arg(text, caption));
            if (const QString largest = largestNumber(*mTable, field, value); !largest.isEmpty())
                return refuse(QStringLiteral("'%1' is too large for %2: it holds numbers up to %3.")
                                  .arg(text, caption, largest));
            mTable->setNumber(field, value);
        }
        break;
    default:
        if (const int at = unstorableAt(typed); at >= 0)
            return refuse(unstorableMessage(caption, typed, at), at, qmk::StorableText::lengthAt(typed, at));
        mTable->setText(field, typed);
        break;
    }
    // After storing, the buffered value counts as shown, so changedElsewhere does not report this
    // window's own change.
    stored(field);
    return {};
}

RowEditState::Refusal RowEditState::storeMemo(const QString &field, const QString &text, const QString &caption)
{
    if (const int at = unstorableAt(text); at >= 0)
        return refuse(unstorableMessage(caption, text, at), at, qmk::StorableText::lengthAt(text, at));
    mTable->setMemo(field, text);
    stored(field);
    return {};
}

void RowEditState::storeBoolean(const QString &field, bool value)
{
    mTable->setBoolean(field, value);
    stored(field);
}

void RowEditState::storeChoice(const QString &field, const QVariant &data)
{
    // An invalid or empty item blanks the field; a numeric field takes the data as an integer.
    if (!data.isValid() || data.toString().isEmpty())
        mTable->setNull(field);
    else if (typeOf(*mTable, field) == dbf::FieldType::Numeric)
        mTable->setInteger(field, data.toInt());
    else
        mTable->setText(field, data.toString());
    stored(field);
}

bool RowEditState::post(QString *reason)
{
    // With no edit in progress there is nothing to save, which counts as success.
    if (!isEditing())
        return true;
    try {
        mTable->post();
        // The posted row is flushed right away so the save reaches the file.
        mTable->flush();
    } catch (const dbf::DbfError &e) {
        if (reason)
            *reason = QString::fromUtf8(e.what());
        // A failed post leaves the row as stored (browsing, or none when an append failed): what
        // was typed is no longer anywhere to be saved, so no field counts as changed here.
        if (!isEditing())
            for (const QString &field : std::as_const(mOrder))
                shown(field);
        return false;
    }
    return true;
}

void RowEditState::cancel()
{
    // After a cancel every field is reset to show the stored value, so none counts as changed
    // here.
    if (isEditing())
        mTable->cancel();
    for (const QString &field : std::as_const(mOrder))
        shown(field);
}

int RowEditState::unstorableAt(const QString &text)
{
    return qmk::StorableText::unstorableAt(text);
}

QString RowEditState::unstorableMessage(const QString &caption, const QString &text, int at)
{
    return qmk::StorableText::unstorableMessage(caption, text, at);
}

} // namespace accounts
