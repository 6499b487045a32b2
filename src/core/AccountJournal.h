#pragma once

#include "platform/dbf/Table.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

namespace qmk {

// A change to one account that spans the four tables of its group, or two groups (a move to
// another group, a delete), is all or nothing across a crash. Before its first row changes, the
// change is written to a journal file of its own in the data folder and made durable: which rows
// of the account it takes from the group, and where the copies it makes begin. The journal stays
// locked while its writer works; one found unlocked was left by a process that died, and whoever
// next starts or opens an account group finishes or undoes it (recoverAll()):
//
//   Copying   the copies are being made; the account is still whole where it was: the copies
//             are taken out again.
//   Removing  every copy is in place and was read back (a move), or the rows are being deleted
//             (a delete): the rows left in the group go, the account row last.
//   Undoing   a move that failed while removing is being put back: what was removed comes back
//             from its copies, then the copies go.
//
// So a retry never takes a half-made copy for someone else's row, and no account is ever found
// split across two groups or missing part of its rows once the journal has been settled.
class AccountJournal
{
public:
    enum class Kind { Move, Delete };
    enum class Phase : char { Copying = 'C', Removing = 'R', Undoing = 'U' };

    // The account's rows in one table of its group and the copies' place in the destination's.
    struct TableRows
    {
        QList<dbf::Bookmark> source;        // the rows taken, in the order they are copied and removed
        dbf::Bookmark sourceEnd = 0;        // the last row of the table when the change began
        dbf::Bookmark destinationStart = 0; // the destination's last row then; copies come after
    };
    // In the order the rows move: notes, letters, fields, then the account row.
    using Tables = std::array<TableRows, 4>;
    static const std::array<QString, 4> &tableSuffixes(); // "_Notes.dbf", ... "_Accounts.dbf"

    AccountJournal();
    // A journal not finished by then is left for the next start or group open to settle.
    ~AccountJournal();
    AccountJournal(const AccountJournal &) = delete;
    AccountJournal &operator=(const AccountJournal &) = delete;

    // Writes the journal (durable, held) before the change touches any row. Raises dbf::DbfError
    // when it cannot be written; nothing of the account has changed then.
    void begin(Kind kind, const QString &group, const QString &number, const QString &destination,
               const Tables &tables, Phase phase);
    Phase phase() const;
    void setPhase(Phase phase);
    // The change is complete: the journal goes.
    void finish();
    // Settles the change now, as a later start would (undo while copying or undoing, finish while
    // removing), and removes the journal. On a failure the journal is left, unlocked, for the
    // next start or group open, and the failure is raised.
    void settle();

    // Settles every journal in the data folder whose writer is gone; those being written stay.
    // Returns what was done, one line each, for the caller that wants to say so; a journal that
    // cannot be settled now (a table held elsewhere, a damaged file) stays for the next time.
    static QStringList recoverAll();
    // True when an unsettled journal lies in the data folder (one look at the folder).
    static bool pending();

private:
    struct Record;
    std::unique_ptr<Record> mRecord;
    int mFd = -1;
    QByteArray mPath;
};

} // namespace qmk
