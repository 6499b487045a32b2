#include "accounts/AccountLetters.h"

#include "accounts/LabelQueue.h"
#include "accounts/TFrmNotes.h"
#include "core/AccountHold.h"
#include "core/AppState.h"
#include "core/AuditTrail.h"
#include "core/Clock.h"
#include "core/DialogRunner.h"
#include "core/EditorGateway.h"
#include "core/GroupFiles.h"
#include "core/LetterSelection.h"
#include "core/MenuAccess.h"
#include "core/MergeEngine.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/RtfError.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QTextDocument>

#include <algorithm>

namespace accounts {

namespace {

const QString ACTNUMBER = QStringLiteral("ACTNUMBER");

// The detail cursor stands on a row of the account on screen.
bool belongsToAccount(const dbf::Table &accounts, const dbf::Table &detail)
{
    if (!accounts.isOpen() || !detail.isOpen() || accounts.recNo() == 0 || detail.recNo() == 0)
        return false;
    return detail.text(ACTNUMBER) == accounts.text(ACTNUMBER);
}

bool openShared(dbf::Table &table, const QString &fileName)
{
    return table.isOpen() || qmk::OpenDataTable(table, fileName);
}

// Puts the row into edit state unless the cursor already holds it; a row another
// workstation is editing is reported (as the note or letter it is) and left alone.
bool editRow(dbf::Table &table, const QString &noun)
{
    if (table.state() == dbf::Table::State::Edit || table.state() == dbf::Table::State::Append)
        return true;
    try {
        table.edit();
        return true;
    } catch (const dbf::DbfError &e) {
        if (e.isLockConflict())
            ui::dialogs().warning(
                QStringLiteral("This %1 is being changed at another workstation. Please try again "
                               "when that workstation has finished with it.")
                    .arg(noun));
        else if (!table.gotoBookmark(table.bookmark()))
            ui::dialogs().warning(QStringLiteral("This %1 was deleted at another workstation.").arg(noun));
        else
            ui::dialogs().warning(QString::fromUtf8(e.what()));
        return false;
    }
}

// Holds the account the window shows, so that a row of it may be added or start being changed;
// when it cannot be held the user is told which account, why, and what was not done.
// notDoneYet, when given, is what is said while the account is in use elsewhere and the user may
// try again (the note dialog stays open).
qmk::AccountHold::Outcome holdAccount(qmk::AccountHold &hold, const dbf::Table &accounts, const QString &notDone,
                                      const QString &notDoneYet = QString())
{
    try {
        const qmk::AccountHold::Outcome outcome = hold.take(accounts, accounts.text(ACTNUMBER));
        if (outcome != qmk::AccountHold::Outcome::Held)
            ui::dialogs().warning(hold.refusal(
                outcome == qmk::AccountHold::Outcome::InUse && !notDoneYet.isEmpty() ? notDoneYet : notDone));
        return outcome;
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return qmk::AccountHold::Outcome::InUse; // a fault that may pass: nothing is thrown away
    }
}

// Whether the account is still in the group, checked before the user is asked for a new note or
// letter that could not be kept; the user is told when it has gone.
bool accountStillThere(const dbf::Table &accounts, const QString &notDone)
{
    qmk::AccountHold hold;
    try {
        if (hold.take(accounts, accounts.text(ACTNUMBER)) != qmk::AccountHold::Outcome::Gone)
            return true;
    } catch (const dbf::DbfError &) {
        return true; // the save says what is wrong, under the hold
    }
    ui::dialogs().warning(hold.refusal(notDone));
    return false;
}

// Puts a row of the account into edit state under the account's hold.
bool editUnderHold(dbf::Table &accounts, dbf::Table &table, const QString &noun, const QString &notDone)
{
    if (table.state() == dbf::Table::State::Edit || table.state() == dbf::Table::State::Append)
        return true;
    qmk::AccountHold hold;
    return holdAccount(hold, accounts, notDone) == qmk::AccountHold::Outcome::Held && editRow(table, noun);
}

void postRow(dbf::Table &table)
{
    table.post();
    table.flush();
}

enum class OpenMode { Creating, Printing, Editing };

// The letter is merged with the policy chosen for it when it was made, which it records; a
// letter made before letters recorded it shows the primary policy.
bool openLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent, OpenMode how)
{
    if (!belongsToAccount(accounts, letters))
        return false;
    const int letterPolicy = qmk::LetterComposer::recordedPolicy(letters.memoBytes(QStringLiteral("LETTER")));
    const QString accountNumber = accounts.text(ACTNUMBER);
    const QString letterName = letters.text(QStringLiteral("LETTERNAME"));
    auto &state = qmk::appState();
    auto &shared = qmk::SharedTables::instance();
    qmk::MergeEngine merge;
    merge.SetLetterPolicy(letterPolicy);

    {
        ui::BusyCursor busy;
        // Read afresh, so a header, footer or margins changed at another workstation apply.
        dbf::Table config;
        if (!qmk::OpenDataTable(config, QStringLiteral("config.dbf")))
            return false;
        config.first();
        AccountLetters::LoadGroupLetterDefaults(config);
        if (!openShared(shared.TblCarriers, QStringLiteral("Carriers.dbf"))
            || !openShared(shared.TblAccountGroups, QStringLiteral("AccountGroups.dbf")))
            return false;
        dbf::Table fields;
        if (!qmk::GroupFiles::isValidName(state.CurrentGroupName)
            || !qmk::OpenDataTable(fields, state.CurrentGroupName + QStringLiteral("_Fields.dbf")))
            return false;
        try {
            fields.setCurrentTag(ACTNUMBER);
            fields.setRange({accountNumber});
            fields.first();
            merge.LoadKeywordValues(accounts, shared.TblCarriers, config, shared.TblAccountGroups, fields,
                                    state.CurrentGroupName);
        } catch (const dbf::DbfError &e) {
            ui::dialogs().error(QString::fromUtf8(e.what()));
            return false;
        }
    }

    // The letter row is locked before the editor opens, under the account's hold, so that the
    // account cannot be deleted or moved from under the open letter.
    if (!editUnderHold(accounts, letters, QStringLiteral("letter"), QStringLiteral("The letter was not opened.")))
        return false;

    qmk::EditorRequest request;
    request.mode = how == OpenMode::Creating ? qmk::EditorMode::NewAccountLetter
        : how == OpenMode::Printing          ? qmk::EditorMode::PrintAccountLetter
                                             : qmk::EditorMode::EditAccountLetter;
    request.table = &letters;
    request.field = QStringLiteral("LETTER");
    request.caption = QStringLiteral("Letter: ") + letterName;
    request.parent = parent;
    request.merge = merge;
    const QString lettersPath = letters.path();
    const dbf::Bookmark opened = letters.bookmark();
    const int sessionEndsBefore = qmk::DialogRunner::sessionEnds();
    const qmk::EditorResult result = qmk::EditorGateway::open(request);

    // The session ended while a new letter was open and nobody kept it: the row made for it goes
    // again, so the account is left with no letter its user never saved. The window's own tables
    // may be closed by now, so the row is reached through a cursor of its own.
    if (how == OpenMode::Creating && !result.saved && qmk::DialogRunner::sessionEnds() != sessionEndsBefore) {
        try {
            dbf::Table made;
            made.open(lettersPath);
            if (made.gotoBookmark(opened) && made.text(ACTNUMBER) == accountNumber
                && made.text(QStringLiteral("LETTERNAME")) == letterName) {
                made.deleteRecord();
                made.flush();
            }
        } catch (const dbf::DbfError &) {
            // Nobody is asked at the session's end: the letter stays as it was made.
        }
        return false;
    }

    const int kind = how == OpenMode::Creating ? qmk::AuditTrail::NewLetterAdded
        : how == OpenMode::Printing            ? qmk::AuditTrail::LetterReprinted
        : result.saved                         ? qmk::AuditTrail::LetterChanged
                                               : qmk::AuditTrail::LetterViewed;
    qmk::AuditTrail::WriteAuditTrail(kind, accountNumber, letterName);

    // Only a print the user went through stamps the dates and queues a label.
    if (result.printed && belongsToAccount(accounts, letters)) {
        if (editUnderHold(accounts, letters, QStringLiteral("letter"),
                          QStringLiteral("The letter's print dates were not stamped."))) {
            try {
                const QDate today = qmk::CurrentDate();
                letters.setDate(QStringLiteral("DATELPRINT"), today);
                if (letters.isNull(QStringLiteral("DATEFPRINT")))
                    letters.setDate(QStringLiteral("DATEFPRINT"), today);
                postRow(letters);
            } catch (const dbf::DbfError &e) {
                ui::dialogs().error(QString::fromUtf8(e.what()));
            }
        }
        LabelQueue::queueFromLetter(result.plainText);
    }
    return true;
}

bool confirmDelete(const QString &text)
{
    return ui::dialogs().confirm(text, ui::Buttons::YesNoCancel) == ui::Answer::Yes;
}

bool deleteRow(dbf::Table &table, const QString &noun)
{
    try {
        if (table.state() != dbf::Table::State::Browse)
            table.cancel();
        if (!table.gotoBookmark(table.bookmark())) {
            ui::dialogs().warning(QStringLiteral("This %1 was deleted at another workstation.").arg(noun));
            return true; // the grid shows it gone
        }
        table.deleteRecord();
        table.flush();
        return true;
    } catch (const dbf::DbfError &e) {
        if (e.isLockConflict())
            ui::dialogs().warning(QStringLiteral("This %1 is being changed at another workstation, so it was not "
                                                 "deleted. Please try again when that workstation has finished "
                                                 "with it.")
                                      .arg(noun));
        else
            ui::dialogs().warning(QString::fromUtf8(e.what()));
        return false;
    }
}

// A new note is added to the account only under the account's hold, taken when the user presses
// OK: while another workstation is changing the account the dialog stays open with what was
// typed; an account that has gone takes the note with it. An edited note's row was locked under
// the hold when the dialog opened and stays locked until it is posted.
bool editNoteInDialog(dbf::Table &accounts, dbf::Table &notes, QWidget *parent)
{
    const bool adding = notes.state() == dbf::Table::State::Append;
    bool ok = false;
    {
        TFrmNotes dialog(notes, parent);
        if (adding)
            dialog.setSaver([&accounts, &notes] {
                qmk::AccountHold hold;
                switch (holdAccount(hold, accounts, QStringLiteral("The note was not saved."),
                                    QStringLiteral("The note was not saved yet."))) {
                case qmk::AccountHold::Outcome::Held: break;
                case qmk::AccountHold::Outcome::InUse: return TFrmNotes::Saved::NotYet;
                case qmk::AccountHold::Outcome::Gone: return TFrmNotes::Saved::Never;
                }
                try {
                    postRow(notes);
                } catch (const dbf::DbfError &e) {
                    ui::dialogs().error(QString::fromUtf8(e.what()));
                    return TFrmNotes::Saved::NotYet;
                }
                return TFrmNotes::Saved::Yes;
            });
        ok = dialog.exec() == QDialog::Accepted;
    }
    try {
        if (ok && !adding)
            postRow(notes);
        else if (!ok && notes.state() != dbf::Table::State::Browse)
            notes.cancel();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
        if (notes.state() != dbf::Table::State::Browse)
            notes.cancel();
        return false;
    }
    return ok;
}

} // namespace

AccountLetters::LetterDefaults AccountLetters::LoadGroupLetterDefaults(dbf::Table &config)
{
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    openShared(groups, QStringLiteral("AccountGroups.dbf"));
    return qmk::LetterComposer::groupLayout(config, groups, qmk::appState().CurrentGroupName);
}

bool AccountLetters::NewLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent)
{
    if (!accounts.isOpen() || accounts.recNo() == 0 || !letters.isOpen())
        return false;
    if (!accountStillThere(accounts, QStringLiteral("No letter was made.")))
        return false;
    const qmk::LetterChoice choice = qmk::LetterSelection::choose(parent);
    if (!choice.accepted)
        return false;

    {
        ui::BusyCursor busy;
        dbf::Table config;
        if (!qmk::OpenDataTable(config, QStringLiteral("config.dbf")))
            return false;
        config.first();
        const LetterDefaults defaults = LoadGroupLetterDefaults(config);
        try {
            QTextDocument composed;
            if (choice.blank) {
                // A new letter's own settings: the letters' default font, page and tabs.
                richtext::Memo::load(QByteArray(), &composed);
                richtext::PageSetup page = richtext::PageSetup::of(&composed);
                page.setMarginsInches(defaults.margins[0], defaults.margins[1], defaults.margins[2],
                                      defaults.margins[3]);
                page.applyTo(&composed);
            } else {
                qmk::LetterComposer::compose(&composed, defaults, choice.letter);
            }
            qmk::LetterComposer::recordPolicy(&composed, choice.primaryPolicy ? 1 : 2);
            const QByteArray text = richtext::Memo::save(&composed);
            if (letters.state() != dbf::Table::State::Browse)
                letters.post(); // the window's rule: leaving a row posts it
            qmk::AccountHold hold;
            if (holdAccount(hold, accounts, QStringLiteral("The letter was not made."))
                != qmk::AccountHold::Outcome::Held)
                return false;
            letters.append();
            letters.setText(ACTNUMBER, accounts.text(ACTNUMBER));
            letters.setText(QStringLiteral("DESC"), choice.description);
            letters.setText(QStringLiteral("CATIDENT"), choice.catIdent);
            letters.setText(QStringLiteral("SUBIDENT"), choice.subIdent);
            letters.setText(QStringLiteral("LETTERNAME"), choice.letterName);
            letters.setDate(QStringLiteral("DATECREATE"), qmk::CurrentDate());
            letters.setMemoBytes(QStringLiteral("LETTER"), text);
            postRow(letters);
            // Still under the hold: the new letter is the editor's from here on.
            editRow(letters, QStringLiteral("letter"));
        } catch (const richtext::RtfError &e) {
            if (letters.state() == dbf::Table::State::Append)
                letters.cancel();
            ui::dialogs().error(QString::fromUtf8(e.what()));
            return false;
        } catch (const dbf::DbfError &e) {
            if (letters.state() == dbf::Table::State::Append)
                letters.cancel();
            ui::dialogs().error(QString::fromUtf8(e.what()));
            return false;
        }
    }
    openLetter(accounts, letters, parent, OpenMode::Creating);
    return true;
}

bool AccountLetters::EditLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent)
{
    return openLetter(accounts, letters, parent, OpenMode::Editing);
}

bool AccountLetters::PrintLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent)
{
    return openLetter(accounts, letters, parent, OpenMode::Printing);
}

bool AccountLetters::DeleteLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *)
{
    if (!qmk::MenuAccess::CheckMenuAccess(QStringLiteral("11")))
        return false;
    if (!belongsToAccount(accounts, letters))
        return false;
    if (!confirmDelete(QStringLiteral("Delete Letter titled, ") + letters.text(QStringLiteral("DESC"))
                       + QStringLiteral("?")))
        return false;
    // A move of the account copies its letters; one deleted from under it would be missed.
    qmk::AccountHold hold;
    if (holdAccount(hold, accounts, QStringLiteral("The letter was not deleted."))
        != qmk::AccountHold::Outcome::Held)
        return false;
    return deleteRow(letters, QStringLiteral("letter"));
}

bool AccountLetters::NewNote(dbf::Table &accounts, dbf::Table &notes, QWidget *parent)
{
    if (!accounts.isOpen() || accounts.recNo() == 0 || !notes.isOpen())
        return false;
    if (!accountStillThere(accounts, QStringLiteral("No note was made.")))
        return false;
    try {
        if (notes.state() != dbf::Table::State::Browse)
            notes.post();
        notes.append();
        notes.setText(ACTNUMBER, accounts.text(ACTNUMBER));
        notes.setDate(QStringLiteral("DATE"), qmk::CurrentDate());
    } catch (const dbf::DbfError &e) {
        if (notes.state() == dbf::Table::State::Append)
            notes.cancel();
        ui::dialogs().error(QString::fromUtf8(e.what()));
        return false;
    }
    return editNoteInDialog(accounts, notes, parent);
}

bool AccountLetters::EditNote(dbf::Table &accounts, dbf::Table &notes, QWidget *parent)
{
    if (!belongsToAccount(accounts, notes)
        || !editUnderHold(accounts, notes, QStringLiteral("note"), QStringLiteral("The note was not opened.")))
        return false;
    return editNoteInDialog(accounts, notes, parent);
}

bool AccountLetters::DeleteNote(dbf::Table &accounts, dbf::Table &notes, QWidget *)
{
    if (!qmk::MenuAccess::CheckMenuAccess(QStringLiteral("12")))
        return false;
    if (!belongsToAccount(accounts, notes))
        return false;
    if (!confirmDelete(QStringLiteral("Delete Note titled, ") + notes.text(QStringLiteral("NOTEDESC"))
                       + QStringLiteral("?")))
        return false;
    qmk::AccountHold hold;
    if (holdAccount(hold, accounts, QStringLiteral("The note was not deleted."))
        != qmk::AccountHold::Outcome::Held)
        return false;
    return deleteRow(notes, QStringLiteral("note"));
}

QList<dbf::Bookmark> AccountLetters::NotesInDateOrder(const dbf::Table &notes, const QString &accountNumber)
{
    QList<dbf::Bookmark> rows;
    if (!notes.isOpen())
        return rows;
    // A cursor of our own, so the window's cursor keeps its order and row.
    dbf::Table order;
    order.open(notes.path());
    order.setCurrentTag(QStringLiteral("DATEDESC"));
    for (order.first(); !order.eof(); order.next())
        if (order.text(ACTNUMBER) == accountNumber)
            rows << order.bookmark();
    return rows;
}

} // namespace accounts
