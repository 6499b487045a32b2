#pragma once

#include "core/LetterComposer.h"
#include "platform/dbf/Table.h"

#include <QList>
#include <QString>

class QWidget;

namespace accounts {

// The letters and notes of one patient account, as the account-group window works
// them. Every command takes the window's cursors: the accounts cursor standing on
// the account, and the letters or notes cursor (a detail of the account by
// ACTNUMBER) standing on the row the user chose. They return true when they
// changed the letters or notes table, so the window refreshes its grids.
//
// A letter or note of the account is added, locked for a change or deleted only while the
// account's own row is held (qmk::AccountHold); when another workstation is changing the account
// or has deleted or moved it, the user is told which account and what was not done.
//
// The letter editor and the letter selection dialog are reached through their
// seams (EditorGateway, LetterSelection); config.dbf, the group's user fields and
// labels.dbf are opened here, the group and carrier tables are the main window's.
class AccountLetters
{
public:
    // A new letter from a master letter of the library: the row is stored with the
    // header, the master letter and the footer, then opened in the editor.
    static bool NewLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent);
    // Opens the current letter in the editor to view or change it.
    static bool EditLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent);
    // Opens the current letter to print it at once.
    static bool PrintLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent);
    // Deletes the current letter after a question (access key "11").
    static bool DeleteLetter(dbf::Table &accounts, dbf::Table &letters, QWidget *parent);

    // A note dated today for the account, in the note dialog; Cancel leaves no row.
    static bool NewNote(dbf::Table &accounts, dbf::Table &notes, QWidget *parent);
    // The current note in the note dialog; Cancel keeps its stored values.
    static bool EditNote(dbf::Table &accounts, dbf::Table &notes, QWidget *parent);
    // Deletes the current note after a question (access key "12").
    static bool DeleteNote(dbf::Table &accounts, dbf::Table &notes, QWidget *parent);

    // The account's notes in the order of the DATEDESC tag (DTOC(DATE)+NOTEDESC, so
    // the month leads), as bookmarks of the notes table.
    static QList<dbf::Bookmark> NotesInDateOrder(const dbf::Table &notes, const QString &accountNumber);

    // Header, footer and margins of the open group's letters: the practice's
    // (config.dbf) when the group's row says so or is missing, else the group's own.
    // Sets appState().UseDefaultLetter and UseDefaultProvider from the group's row.
    using LetterDefaults = qmk::LetterLayout;
    static LetterDefaults LoadGroupLetterDefaults(dbf::Table &config);
};

} // namespace accounts
