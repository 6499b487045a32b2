/*
 * Modal editor for one row of a notes table, which is held by reference for the dialog's life. The
 * constructor copies the row's NOTEDESC, DATE and NOTE fields into the widgets. It falls back to
 * today's date and to plain text where the stored values cannot be used. BtnOKClick checks the
 * date and the description, writes the three fields back into the same row, and then lets the
 * optional saver decide whether the dialog closes accepted, stays open or closes rejected. Window
 * placement is restored on every show and saved in the destructor.
 */
#include "accounts/TFrmNotes.h"

#include "accounts/RowEditState.h"
#include "core/Clock.h"
#include "core/DateBox.h"
#include "core/DateFormat.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/RtfError.h"
#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace accounts {

TFrmNotes::TFrmNotes(dbf::Table &notes, QWidget *parent)
    : QDialog(parent)
    , mNotes(notes)
{
    setProperty("helpContext", 1031);
    setObjectName(QStringLiteral("FrmNotes"));
    setWindowTitle(QStringLiteral("Account Note"));
    setModal(true);

    EdNoteDesc = new QLineEdit(this);
    EdNoteDesc->setObjectName(QStringLiteral("EdNoteDesc"));
    // The same 42-character cap is applied again with left() on OK, and a longer stored
    // description is already cut when it is loaded.
    EdNoteDesc->setMaxLength(NoteDescLength);
    // The note's date reads and is typed like every other date of the program.
    EdDate = new qmk::DateBox(this);
    EdDate->setObjectName(QStringLiteral("EdDate"));
    EdDate->setCaption(QStringLiteral("Note Date"));
    EdNote = new QTextEdit(this);
    EdNote->setObjectName(QStringLiteral("EdNote"));
    EdNote->setAcceptRichText(true);

    auto *form = new QFormLayout;
    auto *descLabel = new QLabel(QStringLiteral("&Note Description:"), this);
    descLabel->setBuddy(EdNoteDesc);
    auto *dateLabel = new QLabel(QStringLiteral("Note &Date:"), this);
    dateLabel->setBuddy(EdDate);
    form->addRow(descLabel, EdNoteDesc);
    form->addRow(dateLabel, EdDate);

    auto *buttons = new QDialogButtonBox(this);
    BtnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOK, &QPushButton::clicked, this, &TFrmNotes::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(EdNote, 1);
    layout->addWidget(buttons);

    EdNoteDesc->setText(mNotes.text(QStringLiteral("NOTEDESC")));
    const QDate date = mNotes.date(QStringLiteral("DATE"));
    // An empty or unreadable DATE gives an invalid QDate, and the box then starts at today's date.
    EdDate->setDate(date.isValid() ? date : qmk::CurrentDate());
    try {
        // Memo::load parses the stored bytes as rich text and throws RtfError when they do not
        // parse.
        richtext::Memo::load(mNotes.memoBytes(QStringLiteral("NOTE")), EdNote->document());
    } catch (const richtext::RtfError &) {
        // A note that cannot be read as rich text is still shown, as plain text.
        EdNote->setPlainText(mNotes.memo(QStringLiteral("NOTE")));
    }
    // Cleared after loading, so the modified flag starts from the note as stored.
    EdNote->document()->setModified(false);

    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setEntry(qmk::WorkstationSettings::NotesPlacement.keyName());
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
}

TFrmNotes::~TFrmNotes()
{
    // Saving here keeps the placement however the dialog was closed.
    mPlacement->SavePlacement();
}

void TFrmNotes::showEvent(QShowEvent *event)
{
    mPlacement->RestorePlacement();
    QDialog::showEvent(event);
}

void TFrmNotes::BtnOKClick()
{
    // A date the box cannot read stops OK, and nothing is written into the row.
    if (!EdDate->check())
        return;
    const QString desc = EdNoteDesc->text().left(NoteDescLength);
    // unstorableAt gives the index of the first character the table cannot store, or a negative
    // number when every character can be stored.
    if (const int at = RowEditState::unstorableAt(desc); at >= 0) {
        ui::dialogs().error(RowEditState::unstorableMessage(QStringLiteral("Note Description"), desc, at));
        EdNoteDesc->setFocus(Qt::OtherFocusReason);
        // A character outside the Basic Multilingual Plane takes two UTF-16 units. In that case
        // the selection covers both halves; for example, at = 5 on a high surrogate selects
        // positions 5 and 6.
        EdNoteDesc->setSelection(at, desc[at].isHighSurrogate() ? 2 : 1);
        return;
    }
    mNotes.setText(QStringLiteral("NOTEDESC"), desc);
    mNotes.setDate(QStringLiteral("DATE"), EdDate->date());
    // An empty document stores NULL in NOTE rather than the bytes of an empty rich-text document.
    if (EdNote->document()->isEmpty())
        mNotes.setNull(QStringLiteral("NOTE"));
    else
        mNotes.setMemoBytes(QStringLiteral("NOTE"), richtext::Memo::save(EdNote->document()));
    // Without a saver the result counts as Yes, and the opener posts the row after Accepted.
    // NotYet leaves the fields written into the row and the dialog open with what was typed.
    switch (mSaver ? mSaver() : Saved::Yes) {
    case Saved::Yes: accept(); break;
    case Saved::NotYet: break;
    case Saved::Never: reject(); break;
    }
}

} // namespace accounts
