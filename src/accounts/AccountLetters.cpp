#include "accounts/AccountLetters.h"

#include "accounts/LabelQueue.h"
#include "accounts/TFrmNotes.h"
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
// workstation is editing is reported and left alone.
bool editRow(dbf::Table &table)
{
    if (table.state() == dbf::Table::State::Edit || table.state() == dbf::Table::State::Append)
        return true;
    try {
        table.edit();
        return true;
    } catch (const dbf::DbfError &e) {
        ui::dialogs().warning(QString::fromUtf8(e.what()));
        return false;
    }
}

void postRow(dbf::Table &table)
{
    table.post();
    table.flush();
}

enum class OpenMode { Creating, Printing, Editing };

// The letter is merged with the policy chosen for it when it is made; a letter opened later
// keeps no record of that choice, so its keywords show the primary policy.
bool openLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent, OpenMode how, int letterPolicy = 1)
{
    if (!belongsToAccount(accounts, letters))
        return false;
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
        if (editRow(letters)) {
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

bool deleteRow(dbf::Table &table)
{
    try {
        if (table.state() != dbf::Table::State::Browse)
            table.cancel();
        table.deleteRecord();
        table.flush();
        return true;
    } catch (const dbf::DbfError &e) {
        ui::dialogs().warning(QString::fromUtf8(e.what()));
        return false;
    }
}

bool editNoteInDialog(dbf::Table &notes, QWidget *parent)
{
    bool ok = false;
    {
        TFrmNotes dialog(notes, parent);
        ok = dialog.exec() == QDialog::Accepted;
    }
    try {
        if (ok)
            postRow(notes);
        else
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
            QByteArray text;
            if (choice.blank) {
                QTextDocument empty;
                richtext::PageSetup page = richtext::PageSetup::of(&empty);
                page.setMarginsInches(defaults.margins[0], defaults.margins[1], defaults.margins[2],
                                      defaults.margins[3]);
                page.applyTo(&empty);
                text = richtext::Memo::save(&empty);
            } else {
                text = qmk::LetterComposer::composeRtf(defaults, choice.letter);
            }
            if (letters.state() != dbf::Table::State::Browse)
                letters.post(); // the window's rule: leaving a row posts it
            letters.append();
            letters.setText(ACTNUMBER, accounts.text(ACTNUMBER));
            letters.setText(QStringLiteral("DESC"), choice.description);
            letters.setText(QStringLiteral("CATIDENT"), choice.catIdent);
            letters.setText(QStringLiteral("SUBIDENT"), choice.subIdent);
            letters.setText(QStringLiteral("LETTERNAME"), choice.letterName);
            letters.setDate(QStringLiteral("DATECREATE"), qmk::CurrentDate());
            letters.setMemoBytes(QStringLiteral("LETTER"), text);
            postRow(letters);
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
    openLetter(accounts, letters, parent, OpenMode::Creating, choice.primaryPolicy ? 1 : 2);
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
    return deleteRow(letters);
}

bool AccountLetters::NewNote(dbf::Table &accounts, dbf::Table &notes, QWidget *parent)
{
    if (!accounts.isOpen() || accounts.recNo() == 0 || !notes.isOpen())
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
    return editNoteInDialog(notes, parent);
}

bool AccountLetters::EditNote(dbf::Table &accounts, dbf::Table &notes, QWidget *parent)
{
    if (!belongsToAccount(accounts, notes) || !editRow(notes))
        return false;
    return editNoteInDialog(notes, parent);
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
    return deleteRow(notes);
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
