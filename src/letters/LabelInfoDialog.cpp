/*
 * Edits the label queue one row at a time through the table's own cursor. showRow copies the
 * current row into the four fields, and the change signals set mChanged unless showRow itself is
 * filling them (mShowing). Each navigation slot first calls postIfChanged, which writes the fields
 * back only when something was typed or the table already holds an Edit or Append row, then moves
 * the cursor and refreshes. guarded catches table errors, shows them as warnings and stops the
 * step that follows. done posts the same way before closing, while forceClose cancels instead.
 */
#include "letters/LabelInfoDialog.h"
#include "core/StorableText.h"

#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace letters {

namespace {

using State = dbf::Table::State;

// True while the table holds an unposted row: an existing one opened for editing or a new one
// being appended.
bool editing(const dbf::Table &t)
{
    return t.state() == State::Edit || t.state() == State::Append;
}

} // namespace

LabelInfoDialog::LabelInfoDialog(dbf::Table &queue, QWidget *parent)
    : QDialog(parent)
    , mQueue(queue)
{
    setObjectName(QStringLiteral("LabelInfoDialog"));
    setWindowTitle(QStringLiteral("Edit Label Information"));

    mInclude = new QCheckBox(QStringLiteral("Print"), this);
    mInclude->setObjectName(QStringLiteral("INCLUDE"));
    mContact = new QLineEdit(this);
    mContact->setObjectName(QStringLiteral("CONTACT"));
    mContact->setMaxLength(80);
    mName = new QLineEdit(this);
    mName->setObjectName(QStringLiteral("NAME"));
    mName->setMaxLength(80);
    mAddress = new QPlainTextEdit(this);
    mAddress->setObjectName(QStringLiteral("ADDRESS"));
    // Four text lines plus 12 pixels, so a four-line address shows without scrolling.
    mAddress->setFixedHeight(mAddress->fontMetrics().lineSpacing() * 4 + 12);
    const int charWidth = fontMetrics().averageCharWidth();
    mContact->setMinimumWidth(charWidth * 50);
    mName->setMinimumWidth(charWidth * 50);

    auto *form = new QFormLayout;
    form->addRow(mInclude);
    form->addRow(QStringLiteral("Contact"), mContact);
    form->addRow(QStringLiteral("Name"), mName);
    form->addRow(QStringLiteral("Address"), mAddress);

    auto *nav = new QHBoxLayout;
    // Each button's object name is "Nav" plus its caption, and autoDefault is off so no navigation
    // button becomes the default that Enter would press.
    const std::pair<const char *, void (LabelInfoDialog::*)()> buttons[] = {
        {"First", &LabelInfoDialog::First},   {"Prior", &LabelInfoDialog::Prior},
        {"Next", &LabelInfoDialog::Next},     {"Last", &LabelInfoDialog::Last},
        {"Insert", &LabelInfoDialog::Insert}, {"Delete", &LabelInfoDialog::Delete},
        {"Edit", &LabelInfoDialog::Edit},     {"Post", &LabelInfoDialog::Post},
        {"Cancel", &LabelInfoDialog::Cancel}};
    for (const auto &[name, slot] : buttons) {
        auto *b = new QPushButton(QString::fromLatin1(name), this);
        b->setObjectName(QStringLiteral("Nav") + QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        nav->addWidget(b);
    }
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nav);
    layout->addLayout(form);
    layout->addWidget(close);

    // The line edits' textEdited fires only for typing, but the check box's toggled and the
    // address box's textChanged also fire when showRow fills them, so mShowing keeps those changes
    // from counting as edits.
    const auto changed = [this] {
        if (!mShowing)
            mChanged = true;
    };
    connect(mInclude, &QCheckBox::toggled, this, changed);
    connect(mContact, &QLineEdit::textEdited, this, changed);
    connect(mName, &QLineEdit::textEdited, this, changed);
    connect(mAddress, &QPlainTextEdit::textChanged, this, changed);

    // A cursor before the first or past the last row is moved to the first row, so the dialog
    // opens on a record when the queue has one.
    if (mQueue.isOpen() && (mQueue.eof() || mQueue.bof()))
        mQueue.first();
    showRow();
}

// Runs one table step. A dbf::DbfError becomes a warning box and a false result, so callers skip
// refreshing the fields after a failed step; other exceptions pass through.
bool LabelInfoDialog::guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const dbf::DbfError &e) {
        ui::dialogs().warning(QString::fromUtf8(e.what()));
        return false;
    }
}

void LabelInfoDialog::showRow()
{
    mShowing = true;
    // A row is shown while one is in Edit or Append, even past the end, or when the cursor stands
    // on a record. Otherwise, as with an empty queue, the fields are emptied and disabled.
    const bool hasRow = mQueue.isOpen() && (editing(mQueue) || (!mQueue.isEmpty() && !mQueue.eof()));
    mInclude->setChecked(hasRow && mQueue.boolean(QStringLiteral("INCLUDE")));
    mContact->setText(hasRow ? mQueue.text(QStringLiteral("CONTACT")) : QString());
    mName->setText(hasRow ? mQueue.text(QStringLiteral("NAME")) : QString());
    mAddress->setPlainText(hasRow ? mQueue.text(QStringLiteral("ADDRESS")) : QString());
    for (QWidget *w : {static_cast<QWidget *>(mInclude), static_cast<QWidget *>(mContact),
                       static_cast<QWidget *>(mName), static_cast<QWidget *>(mAddress)})
        w->setEnabled(hasRow);
    mShowing = false;
    // A freshly shown row has no unsaved typing.
    mChanged = false;
}

bool LabelInfoDialog::postIfChanged()
{
    if (!mQueue.isOpen())
        return true;
    // Nothing typed and no pending edit: leaving the row needs no write.
    if (!mChanged && !editing(mQueue))
        return true;
    // Text the tables cannot hold is refused at its box before the row is left or the dialog closes.
    if (!qmk::StorableText::checkAll(this))
        return false;
    // An unchanged stored row is opened with edit() before its fields are written. Past the end
    // there is no row, so the lambda returns quietly and the call still counts as success. CONTACT
    // and NAME are cut to the boxes' 80-character limit.
    return guarded([this] {
        if (!editing(mQueue)) {
            if (mQueue.isEmpty() || mQueue.eof())
                return;
            mQueue.edit();
        }
        mQueue.setBoolean(QStringLiteral("INCLUDE"), mInclude->isChecked());
        mQueue.setText(QStringLiteral("CONTACT"), mContact->text().left(80));
        mQueue.setText(QStringLiteral("NAME"), mName->text().left(80));
        mQueue.setMemo(QStringLiteral("ADDRESS"), mAddress->toPlainText());
        mQueue.post();
        mQueue.flush();
        mChanged = false;
    });
}

void LabelInfoDialog::First()
{
    if (postIfChanged() && guarded([this] { mQueue.first(); }))
        showRow();
}

void LabelInfoDialog::Prior()
{
    // Stepping before the first row, or in Next past the last, returns to that end row, so Prior
    // on the first row stays there.
    if (postIfChanged() && guarded([this] {
            mQueue.prior();
            if (mQueue.bof())
                mQueue.first();
        }))
        showRow();
}

void LabelInfoDialog::Next()
{
    if (postIfChanged() && guarded([this] {
            mQueue.next();
            if (mQueue.eof())
                mQueue.last();
        }))
        showRow();
}

void LabelInfoDialog::Last()
{
    if (postIfChanged() && guarded([this] { mQueue.last(); }))
        showRow();
}

// Any pending typing is posted first; the new row starts with INCLUDE ticked, so an inserted
// addressee prints unless it is unticked.
void LabelInfoDialog::Insert()
{
    if (!postIfChanged())
        return;
    if (guarded([this] {
            mQueue.append();
            mQueue.setBoolean(QStringLiteral("INCLUDE"), true);
        }))
        showRow();
}

void LabelInfoDialog::Delete()
{
    // An appended row that was never posted is simply cancelled. A row being edited drops its
    // edits before the stored record is deleted. A cursor left past the end moves to the last row.
    if (!mQueue.isOpen() || mQueue.isEmpty())
        return;
    if (ui::dialogs().confirm(QStringLiteral("Delete record?"), ui::Buttons::YesNo) != ui::Answer::Yes)
        return;
    guarded([this] {
        if (mQueue.state() == State::Append) {
            mQueue.cancel();
        } else {
            if (mQueue.state() == State::Edit)
                mQueue.cancel();
            mQueue.deleteRecord();
            mQueue.flush();
        }
        if (mQueue.eof())
            mQueue.last();
    });
    // Runs even when the step failed, so the fields match wherever the cursor now stands.
    showRow();
}

void LabelInfoDialog::Edit()
{
    // Only a stored row that is not already in Edit or Append can be opened.
    if (!mQueue.isOpen() || editing(mQueue) || mQueue.isEmpty() || mQueue.eof())
        return;
    guarded([this] { mQueue.edit(); });
}

void LabelInfoDialog::Post()
{
    // A row in Edit or Append counts as changed, so Post writes it even when nothing was typed. A
    // failed text check returns before showRow, so the typed text stays visible.
    mChanged = mChanged || editing(mQueue);
    if (mChanged && !qmk::StorableText::checkAll(this))
        return; // what was typed stays for the user to put right
    postIfChanged();
    showRow();
}

void LabelInfoDialog::Cancel()
{
    if (mQueue.isOpen() && editing(mQueue))
        mQueue.cancel();
    // If the cursor is past the end after cancelling, it moves back to the last row.
    if (mQueue.isOpen() && mQueue.eof())
        mQueue.last();
    showRow();
}

void LabelInfoDialog::done(int result)
{
    // Leaving the dialog keeps what was typed, as moving to another row does.
    if (!postIfChanged())
        return;
    // Reached only when the fields were stored or needed no storing; otherwise the dialog stays
    // open with the text intact.
    QDialog::done(result);
}

void LabelInfoDialog::forceClose()
{
    // Calls QDialog::done directly to bypass this class's posting in done(). mChanged is cleared
    // so the discarded typing is not treated as pending.
    if (mQueue.isOpen() && editing(mQueue))
        mQueue.cancel();
    mChanged = false;
    QDialog::done(QDialog::Rejected);
}

} // namespace letters
