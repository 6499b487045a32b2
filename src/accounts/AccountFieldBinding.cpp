/*
 * Connects each bound widget to one field of a dbf table through a RowEditState. Bindings are
 * appended in bind order, and each signal lambda captures its binding's index, so bindings are
 * never removed or reordered. A user change goes through userChanged, which starts an edit through
 * the starter and catches up fields saved elsewhere. commitOne stores a widget's value through the
 * state. show writes the table's value back into a widget with mLoading set, so the widget's own
 * change signals are ignored.
 */
#include "accounts/AccountFieldBinding.h"

#include "accounts/RowEditState.h"
#include "core/DateFormat.h"
#include "core/StorableText.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace accounts {

namespace {

// A field the table lacks counts as Character, so callers treat it as plain text.
dbf::FieldType typeOf(const dbf::Table &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    return i < 0 ? dbf::FieldType::Character : t.fields().at(i).type;
}

// The field's decimals, or 0 for a field the table lacks.
int decimalsOf(const dbf::Table &t, const QString &field)
{
    const int i = t.fieldIndex(field);
    return i < 0 ? 0 : t.fields().at(i).decimals;
}

} // namespace

// Shares the owner's edit state: mOwnState stays empty, and the state must outlive this object.
AccountFieldBinding::AccountFieldBinding(RowEditState *state, EditStarter starter, QObject *parent)
    : QObject(parent)
    , mState(state)
    , mTable(&state->table())
    , mStarter(std::move(starter))
{
}

// mOwnState is declared before mState, so it is built first and mState can take its pointer.
AccountFieldBinding::AccountFieldBinding(dbf::Table *table, EditStarter starter, QObject *parent)
    : QObject(parent)
    , mOwnState(std::make_unique<RowEditState>(table))
    , mState(mOwnState.get())
    , mTable(table)
    , mStarter(std::move(starter))
{
}

AccountFieldBinding::~AccountFieldBinding() = default;

void AccountFieldBinding::add(Kind kind, QWidget *widget, const QString &field)
{
    // Fields are kept upper-case; indexOf still compares without regard to case.
    mBindings.append({kind, widget, field.toUpper()});
    mState->track(field);
}

int AccountFieldBinding::indexOf(const QString &field) const
{
    for (int i = 0; i < mBindings.size(); ++i)
        if (mBindings[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void AccountFieldBinding::bindLine(QLineEdit *edit, const QString &field)
{
    // The index is taken before add appends the binding. The lambdas capture that index rather
    // than a reference, which would dangle once the vector grows.
    const int index = mBindings.size();
    add(Kind::Line, edit, field);
    connect(edit, &QLineEdit::textEdited, this, [this, index] { userChanged(index); });
    // fieldLeft is sent only after the value was stored; a refused value keeps the user in the
    // field and sends nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, index] {
        Binding &b = mBindings[index];
        if (!commitOne(b))
            return;
        emit fieldLeft(b.field);
    });
}

void AccountFieldBinding::bindMemo(QPlainTextEdit *edit, const QString &field)
{
    const int index = mBindings.size();
    add(Kind::Memo, edit, field);
    // Memo text is stored only by commit(); textChanged also fires on setPlainText, which mLoading
    // turns away.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, index] { userChanged(index); });
}

void AccountFieldBinding::bindCheck(QCheckBox *box, const QString &field)
{
    const int index = mBindings.size();
    add(Kind::Check, box, field);
    // clicked fires on a user click but not on setChecked, and the new state is stored at once.
    connect(box, &QCheckBox::clicked, this, [this, index] {
        userChanged(index);
        commitOne(mBindings[index]);
    });
}

void AccountFieldBinding::bindCombo(QComboBox *box, const QString &field)
{
    const int index = mBindings.size();
    add(Kind::Combo, box, field);
    // activated fires on a user choice but not on setCurrentIndex, and the choice is stored at
    // once.
    connect(box, &QComboBox::activated, this, [this, index] {
        userChanged(index);
        commitOne(mBindings[index]);
    });
}

void AccountFieldBinding::userChanged(int index)
{
    // Changes that show() makes are not the user's.
    if (mLoading)
        return;
    // Only the first change since the field was shown goes on to start an edit.
    if (mState->changedHere(mBindings[index].field))
        return;
    // Read before the starter runs, since starting moves the table out of Browse.
    const bool wasBrowsing = mTable->state() == dbf::Table::State::Browse;
    // The field typed in is left as it is while the others catch up, so it can be compared below.
    mTyping = index;
    const bool started = mStarter && mStarter();
    // A table that was already in Edit or Append skips the catch-up.
    if (started && wasBrowsing)
        catchUp();
    mTyping = -1;
    Binding &b = mBindings[index];
    // A refused start takes the change back by showing the stored value.
    if (!started) {
        show(b);
        return;
    }
    if (!mState->takeKeystroke(b.field)) {
        // Typing on would write this workstation's stale text over what was saved elsewhere.
        show(b);
        ui::dialogs().warning(
            QStringLiteral("This account was changed at another workstation since it was shown. "
                           "The screen now shows the saved account; please make your change again."));
    }
}

void AccountFieldBinding::catchUp()
{
    // Outside userChanged, mTyping is -1 and no field is left out.
    const QString typing = mTyping >= 0 ? mBindings[mTyping].field : QString();
    for (const QString &field : mState->changedElsewhere(typing))
        loadField(field);
}

QString AccountFieldBinding::captionOf(const Binding &b) const
{
    // Falls back to the field name when the widget has no caption.
    const QString caption = qmk::StorableText::captionOf(b.widget);
    return caption.isEmpty() ? b.field : caption;
}

bool AccountFieldBinding::refuse(Binding &b, const QString &message, int at, int length)
{
    // What was typed stays, so the user can put it right; the field keeps the focus.
    ui::dialogs().error(message);
    if (auto *line = qobject_cast<QLineEdit *>(b.widget)) {
        // With at of -1 a line edit selects all its text, while a memo keeps its cursor where it
        // was.
        if (at >= 0)
            line->setSelection(at, length);
        else
            line->selectAll();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(b.widget); memo && at >= 0) {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(at);
        // For example, at 3 and length 2 select the fourth and fifth characters.
        cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }
    b.widget->setFocus(Qt::OtherFocusReason);
    // Always false, so commitOne can return it as its own result.
    return false;
}

bool AccountFieldBinding::commitOne(Binding &b)
{
    // An unchanged field is left alone and counts as stored, so commit writes only the fields the
    // user touched.
    if (!mState->changedHere(b.field))
        return true;
    RowEditState::Refusal refusal;
    switch (b.kind) {
    case Kind::Line:
        refusal = mState->storeText(b.field, static_cast<QLineEdit *>(b.widget)->text(), captionOf(b));
        break;
    case Kind::Memo:
        refusal = mState->storeMemo(b.field, static_cast<QPlainTextEdit *>(b.widget)->toPlainText(), captionOf(b));
        break;
    case Kind::Check: mState->storeBoolean(b.field, static_cast<QCheckBox *>(b.widget)->isChecked()); break;
    case Kind::Combo: {
        auto *box = static_cast<QComboBox *>(b.widget);
        // No selection (index -1) stores a null QVariant.
        mState->storeChoice(b.field, box->currentIndex() < 0 ? QVariant() : box->currentData());
        break;
    }
    }
    if (refusal.refused())
        return refuse(b, refusal.message, refusal.at, refusal.length);
    // A date or an amount is shown as stored once it is taken ("2/8/26" reads 02/08/2026, "12.345"
    // reads 12.35, "-0" reads 0.00), as the values the window fills in itself are.
    if (b.kind == Kind::Line
        && (typeOf(*mTable, b.field) == dbf::FieldType::Date
            || typeOf(*mTable, b.field) == dbf::FieldType::Numeric))
        show(b);
    return true;
}

bool AccountFieldBinding::commit()
{
    bool ok = true;
    for (Binding &b : mBindings)
        ok = commitOne(b) && ok;
    return ok;
}

void AccountFieldBinding::show(Binding &b)
{
    // The flag is restored rather than cleared, so a show inside another show keeps turning
    // changes away.
    const bool wasLoading = mLoading;
    mLoading = true;
    mState->shown(b.field);
    // A row exists while editing or appending, or when the open table has records; otherwise every
    // widget is blanked.
    const bool hasRow = mTable->isOpen()
        && (mTable->state() == dbf::Table::State::Edit || mTable->state() == dbf::Table::State::Append
            || !mTable->isEmpty());
    const auto type = typeOf(*mTable, b.field);
    switch (b.kind) {
    case Kind::Line: {
        QString text;
        // A null field shows empty text rather than a zero or a date.
        if (hasRow && !mTable->isNull(b.field)) {
            if (type == dbf::FieldType::Date)
                text = qmk::DateFormat::formatDate(mTable->date(b.field));
            else if (type == dbf::FieldType::Numeric)
                text = QString::number(mTable->number(b.field), 'f', decimalsOf(*mTable, b.field));
            else
                text = mTable->text(b.field);
        }
        auto *edit = static_cast<QLineEdit *>(b.widget);
        edit->setText(text);
        // The cursor goes to 0 so that a long value shows its start.
        edit->setCursorPosition(0);
        break;
    }
    case Kind::Memo:
        static_cast<QPlainTextEdit *>(b.widget)->setPlainText(hasRow ? mTable->memo(b.field) : QString());
        break;
    case Kind::Check: static_cast<QCheckBox *>(b.widget)->setChecked(hasRow && mTable->boolean(b.field)); break;
    case Kind::Combo: {
        auto *box = static_cast<QComboBox *>(b.widget);
        int found = -1;
        if (hasRow && !mTable->isNull(b.field)) {
            // A numeric field is matched by its integer as text, so 3 matches item data "3"; other
            // fields match by text, ignoring case.
            const QString stored = type == dbf::FieldType::Numeric ? QString::number(mTable->integer(b.field))
                                                                   : mTable->text(b.field);
            for (int i = 0; i < box->count() && found < 0; ++i)
                if (box->itemData(i).toString().compare(stored, Qt::CaseInsensitive) == 0)
                    found = i;
        }
        // Index -1 clears the selection when nothing matched.
        box->setCurrentIndex(found);
        break;
    }
    }
    mLoading = wasLoading;
}

void AccountFieldBinding::load()
{
    for (Binding &b : mBindings)
        show(b);
}

void AccountFieldBinding::loadField(const QString &field)
{
    const int i = indexOf(field);
    // A field with no bound widget is ignored.
    if (i >= 0)
        show(mBindings[i]);
}

} // namespace accounts
