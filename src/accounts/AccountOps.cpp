#include "accounts/AccountOps.h"

#include "core/AccountHold.h"
#include "core/AccountJournal.h"
#include "core/Clock.h"
#include "core/GroupFiles.h"
#include "core/TFrmStatus.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>
#include <stdexcept>

namespace accounts {

namespace {

using dbf::Bookmark;
using dbf::Table;

AccountOps::StepHook &stepHook()
{
    static AccountOps::StepHook hook;
    return hook;
}

void reach(AccountOps::Step step)
{
    if (stepHook())
        stepHook()(step);
}

const QString ActNumber = QStringLiteral("ACTNUMBER");

// The fields a new account takes over from the current one when the user asks for it: who the
// patient is and who pays, never charges, dates of service or work status.
const QStringList CopiedFields{
    "PATNAME",    "PATADDRESS", "PATPHONE",   "RESPPARTY",  "RESPPHONE",  "ATTENDPHY",  "POLICY1",
    "POLICY1CAR", "POLICY2",    "POLICY2CAR", "POLICY3",    "POLICY3CAR", "POLICY1DAT", "POLICY2DAT",
    "POLICY3DAT", "POLICY1EFF", "POLICY2EFF", "POLICY3EFF", "POLICY1EMP", "POLICY2EMP", "POLICY3EMP",
};

// Text fields keep no trailing blanks, so neither may the number they are compared with.
QString stored(const QString &number)
{
    qsizetype n = number.size();
    while (n > 0 && number.at(n - 1) == QLatin1Char(' '))
        --n;
    return number.left(n);
}

QString groupFile(const QString &group, const QString &suffix)
{
    if (!qmk::GroupFiles::isValidName(group))
        throw std::invalid_argument("not an account group name: " + group.toStdString());
    return group + suffix;
}

// What a row of each of the group's detail tables is called in a refusal, in GroupTables order.
// Each with the verb that agrees with it.
const std::array<const char *, 3> RowNames{"A note of account %1 is", "A letter of account %1 is",
                                           "The custom fields of account %1 are"};

// The first detail table (in GroupTables order) with a row of the account that another cursor is
// changing; -1 when none is. The account row itself is checked by the hold.
int lockedTable(const std::array<Table *, 4> &tables, const std::array<QList<Bookmark>, 4> &rows)
{
    for (size_t i = 0; i < RowNames.size(); ++i)
        for (Bookmark b : rows[i])
            if (tables[i]->gotoBookmark(b) && tables[i]->isRecordLocked())
                return int(i);
    return -1;
}

// Tells the user why the account stays where it is, in the program's words; `what` is "deleted"
// or "moved".
AccountOps::Outcome refuse(qmk::AccountHold &hold, const QString &number, const QString &what, int lockedAt = -1)
{
    QString text;
    if (lockedAt >= 0)
        text = QLatin1String(RowNames[size_t(lockedAt)]).arg(number)
            + QStringLiteral(" being changed at another workstation, so the account was not %1. "
                             "Please try again when that workstation has finished with it.")
                  .arg(what);
    else
        text = hold.refusal(QStringLiteral("The account was not %1.").arg(what));
    ui::dialogs().warning(text);
    return lockedAt >= 0 || hold.outcome() == qmk::AccountHold::Outcome::InUse ? AccountOps::Outcome::InUse
                                                                               : AccountOps::Outcome::Gone;
}

// The four tables of a group in the order their rows are moved: details first, the account last.
struct GroupTables
{
    Table notes, letters, fields, account;
    std::array<Table *, 4> all() { return {&notes, &letters, &fields, &account}; }

    bool open(const QString &group)
    {
        static const std::array<const char *, 4> suffixes{"_Notes.dbf", "_Letters.dbf", "_Fields.dbf",
                                                          "_Accounts.dbf"};
        const auto tables = all();
        for (size_t i = 0; i < tables.size(); ++i)
            if (!qmk::OpenDataTable(*tables[i], groupFile(group, QLatin1String(suffixes[i]))))
                return false;
        return true;
    }
};

const std::array<AccountOps::Step, 4> CopySteps{AccountOps::Step::CopyNotes, AccountOps::Step::CopyLetters,
                                                AccountOps::Step::CopyFields, AccountOps::Step::CopyAccount};
const std::array<AccountOps::Step, 4> DeleteSteps{AccountOps::Step::DeleteNotes, AccountOps::Step::DeleteLetters,
                                                  AccountOps::Step::DeleteFields, AccountOps::Step::DeleteAccount};

void gaugeStep(qmk::TFrmGauge *gauge, const QString &label, int position)
{
    if (!gauge)
        return;
    if (!label.isEmpty())
        gauge->setStatus(label);
    if (position >= 0)
        gauge->setPosition(position);
    gauge->refresh();
    QCoreApplication::processEvents();
}

void cancelQuietly(Table &t)
{
    try {
        t.cancel();
    } catch (const std::exception &) {
        // Called while putting things back after a failure that has already been raised; a
        // cursor that cannot cancel has no change of its own to throw away.
    }
}

// The record number of a table's last row: rows appended from now on come after it.
dbf::Bookmark lastRow(Table &t)
{
    const QString tag = t.currentTag();
    t.setCurrentTag(QString());
    t.last();
    const dbf::Bookmark last = t.eof() && t.bof() ? 0 : t.recNo();
    t.setCurrentTag(tag);
    return last;
}

// What the journal of a move or delete records of the account's rows, before any changes.
qmk::AccountJournal::Tables journalRows(const std::array<Table *, 4> &from, const std::array<Table *, 4> *to,
                                        const std::array<QList<Bookmark>, 4> &rows)
{
    qmk::AccountJournal::Tables tables;
    for (size_t i = 0; i < from.size(); ++i) {
        tables[i].source = rows[i];
        tables[i].sourceEnd = lastRow(*from[i]);
        if (to)
            tables[i].destinationStart = lastRow(*(*to)[i]);
    }
    return tables;
}

} // namespace

void AccountOps::setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}

void AccountOps::fillNewAccount(Table &account, const QString &number, const QString &name, const Table *copyFrom)
{
    const QDate today = qmk::CurrentDate();
    account.setText(ActNumber, number);
    account.setText(QStringLiteral("ACTNAME"), name);
    account.setDate(QStringLiteral("FUDATE"), today.addDays(2));
    account.setText(QStringLiteral("USER"), QStringLiteral("000"));
    account.setInteger(QStringLiteral("STATTYPE"), 1);
    account.setInteger(QStringLiteral("PRIORITY"), 1);
    account.setInteger(QStringLiteral("DENIALTYPE"), 1);
    account.setDate(QStringLiteral("PLACEDATE"), today);
    if (copyFrom)
        for (const QString &field : CopiedFields)
            account.setValue(field, copyFrom->value(field));
}

void AccountOps::fillNewFields(Table &fields, const QString &number)
{
    fields.setText(ActNumber, number);
    for (int n = 1; n <= 5; ++n)
        fields.setBoolean(QStringLiteral("BOOL%1").arg(n), false);
}

namespace {

bool keyExists(Table &t, const QString &tag, const QString &value)
{
    const QString previousTag = t.currentTag();
    const Bookmark previous = t.bookmark();
    t.setCurrentTag(tag);
    const bool found = t.findKey({value}) && t.text(tag) == stored(value);
    t.setCurrentTag(previousTag);
    if (previous)
        t.gotoBookmark(previous);
    return found;
}

} // namespace

bool AccountOps::numberExists(Table &accounts, const QString &number)
{
    return keyExists(accounts, ActNumber, number);
}

bool AccountOps::nameExists(Table &accounts, const QString &name)
{
    return keyExists(accounts, QStringLiteral("ACTNAME"), name);
}

AccountOps::Outcome AccountOps::createAccount(const QString &group, const QString &number, const QString &name,
                                              const QString &copyFromNumber)
{
    GroupTables g;
    if (!g.open(group))
        return Outcome::OpenFailed;
    if (numberExists(g.account, number))
        return Outcome::NumberTaken;
    Table source;
    const Table *copyFrom = nullptr;
    if (!copyFromNumber.isEmpty()) {
        if (!qmk::OpenDataTable(source, groupFile(group, QStringLiteral("_Accounts.dbf"))))
            return Outcome::OpenFailed;
        source.setCurrentTag(ActNumber);
        if (source.findKey({copyFromNumber}))
            copyFrom = &source;
    }
    g.account.append();
    fillNewAccount(g.account, number, name, copyFrom);
    g.account.post();
    g.account.flush();
    // The custom-fields row belongs to the account like any other: it is added under the hold,
    // and not at all when another workstation took the new account away at once.
    qmk::AccountHold hold;
    if (hold.take(group, number) != qmk::AccountHold::Outcome::Held) {
        ui::dialogs().warning(hold.refusal());
        return hold.outcome() == qmk::AccountHold::Outcome::Gone ? Outcome::Gone : Outcome::InUse;
    }
    g.fields.append();
    fillNewFields(g.fields, number);
    g.fields.post();
    g.fields.flush();
    return Outcome::Done;
}

AccountOps::Outcome AccountOps::deleteAccount(const QString &group, const QString &typedNumber)
{
    const QString number = stored(typedNumber);
    // A move or delete a process left unfinished is settled first, so that its rows are seen as
    // they are meant to be.
    qmk::AccountJournal::recoverAll();
    GroupTables g;
    if (!g.open(group))
        return Outcome::OpenFailed;
    // The account's own row is held first: no row of the account can be added or start being
    // changed elsewhere from now on, so the rows found below are all it has.
    qmk::AccountHold hold;
    if (hold.take(group, number) != qmk::AccountHold::Outcome::Held)
        return refuse(hold, number, QStringLiteral("deleted"));
    if (g.account.recordCount() <= 1)
        return Outcome::Refused;
    const auto tables = g.all();
    std::array<QList<Bookmark>, 4> rows;
    for (size_t i = 0; i < 3; ++i)
        rows[i] = qmk::AccountRows(*tables[i], number);
    if (const int locked = lockedTable(tables, rows); locked >= 0)
        return refuse(hold, number, QStringLiteral("deleted"), locked);
    rows[3] = {hold.cursor()->bookmark()};
    // Once begun, a delete is finished: here after a failure, or by the next start or group open
    // when this process dies part-way. The account row goes last.
    qmk::AccountJournal journal;
    journal.begin(qmk::AccountJournal::Kind::Delete, group, number, QString(), journalRows(tables, nullptr, rows),
                  qmk::AccountJournal::Phase::Removing);
    try {
        for (size_t i = 0; i < 3; ++i) {
            for (Bookmark b : rows[i]) {
                reach(DeleteSteps[i]);
                if (tables[i]->gotoBookmark(b))
                    tables[i]->deleteRecord();
            }
            tables[i]->flush();
        }
        reach(Step::DeleteAccount);
        hold.cursor()->deleteRecord();
        hold.cursor()->flush();
    } catch (const std::exception &) {
        for (Table *t : tables)
            cancelQuietly(*t);
        hold.release();
        // What failed once is tried again from the journal; should that fail too, its error is
        // the one said, and the next start or group open finishes the delete.
        journal.settle();
        return Outcome::Done;
    }
    journal.finish();
    return Outcome::Done;
}

AccountOps::Outcome AccountOps::moveAccount(const QString &group, const QString &typedNumber,
                                            const QString &destination, qmk::TFrmGauge *gauge)
{
    const QString number = stored(typedNumber);
    const QString numberTaken = QStringLiteral("Account Number ") + number
        + QStringLiteral(" already exists in the destination account group.");
    groupFile(group, QString());
    groupFile(destination, QString());
    // A move or delete a process left unfinished is settled first: a half-made copy in the
    // destination is never taken for an account of its own.
    qmk::AccountJournal::recoverAll();
    // The group's last account stays, wherever it was to go.
    GroupTables src;
    if (!src.open(group))
        return Outcome::OpenFailed;
    if (!numberExists(src.account, number)) {
        ui::dialogs().warning(qmk::AccountHold::goneText(number) + QStringLiteral(" The account was not moved."));
        return Outcome::Gone;
    }
    if (src.account.recordCount() <= 1)
        return Outcome::Refused;
    if (group.compare(destination, Qt::CaseInsensitive) == 0) {
        ui::dialogs().information(numberTaken);
        return Outcome::NumberTaken;
    }
    {
        // The destination's index files may be missing (a group copied in by hand, a crash).
        Table a, n, f, l;
        qmk::RepairGroupTables(destination, a, n, f, l);
    }
    GroupTables dst;
    if (!qmk::OpenDataTable(dst.account, groupFile(destination, QStringLiteral("_Accounts.dbf"))))
        return Outcome::OpenFailed;
    if (numberExists(dst.account, number)) {
        ui::dialogs().information(numberTaken);
        return Outcome::NumberTaken;
    }
    // Every destination table must be there before anything moves, or the account would be split.
    if (!dst.open(destination))
        return Outcome::OpenFailed;
    // The account's own row is held from here to its removal: no row of the account can be added
    // or start being changed elsewhere meanwhile, so the rows found below are all it has.
    qmk::AccountHold hold;
    if (hold.take(group, number) != qmk::AccountHold::Outcome::Held)
        return refuse(hold, number, QStringLiteral("moved"));
    const auto from = src.all();
    const auto to = dst.all();
    std::array<QList<Bookmark>, 4> rows, copies;
    std::array<int, 4> before{};
    for (size_t i = 0; i < from.size(); ++i) {
        rows[i] = qmk::AccountRows(*from[i], number);
        before[i] = qmk::AccountRows(*to[i], number).size();
    }
    if (rows[3].isEmpty() || src.account.recordCount() <= 1)
        return Outcome::Refused;
    if (const int locked = lockedTable(from, rows); locked >= 0)
        return refuse(hold, number, QStringLiteral("moved"), locked);

    static const std::array<const char *, 4> labels{"Moving Notes...", "Moving Letters...",
                                                    "Moving Account Fields...", "Moving Account Fields..."};
    if (gauge) {
        gauge->setMaximum(4);
        gauge->setPosition(0);
        gauge->show();
    }
    rows[3] = {hold.cursor()->bookmark()};
    qmk::AccountJournal journal;
    journal.begin(qmk::AccountJournal::Kind::Move, group, number, destination, journalRows(from, &to, rows),
                  qmk::AccountJournal::Phase::Copying);
    try {
        // Copy everything into the destination, account row last, and make it durable.
        for (size_t i = 0; i < from.size(); ++i) {
            gaugeStep(gauge, QLatin1String(labels[i]), -1);
            for (Bookmark b : rows[i]) {
                reach(CopySteps[i]);
                if (!from[i]->gotoBookmark(b))
                    throw dbf::DbfError(from[i]->path(), QStringLiteral("a row of the account has gone"));
                to[i]->append();
                qmk::CopyRecordFields(*from[i], *to[i]);
                to[i]->post();
                copies[i] << to[i]->bookmark();
                QCoreApplication::processEvents();
            }
            to[i]->flush();
            if (i < 3)
                gaugeStep(gauge, QString(), int(i) + 1);
        }
        reach(Step::Verify);
        for (size_t i = 0; i < to.size(); ++i)
            if (qmk::AccountRows(*to[i], number).size() != before[i] + copies[i].size())
                throw dbf::DbfError(to[i]->path(), QStringLiteral("the moved rows could not be read back"));
        // From here on the move is finished, whatever stops this process.
        journal.setPhase(qmk::AccountJournal::Phase::Removing);
        // Only now leave the source group: details first, the account row last.
        for (size_t i = 0; i < from.size(); ++i) {
            for (Bookmark b : rows[i]) {
                reach(DeleteSteps[i]);
                // The account row is removed by the cursor that holds it, which ends the hold.
                Table &row = i == 3 ? *hold.cursor() : *from[i];
                if (i == 3 || row.gotoBookmark(b))
                    row.deleteRecord();
            }
            (i == 3 ? *hold.cursor() : *from[i]).flush();
        }
    } catch (const std::exception &failure) {
        // Put the source back as it was and take the copies out of the destination, as a later
        // start would.
        for (size_t i = 0; i < from.size(); ++i) {
            cancelQuietly(*from[i]);
            cancelQuietly(*to[i]);
        }
        try {
            if (journal.phase() == qmk::AccountJournal::Phase::Removing)
                journal.setPhase(qmk::AccountJournal::Phase::Undoing);
            journal.settle();
        } catch (const std::exception &e) {
            gaugeStep(gauge, QString(), 4);
            throw std::runtime_error(
                QStringLiteral(
                    "The account could not be moved (%1), and putting it back failed: %2. It is put back "
                    "when the program is next started or the group next opened.")
                    .arg(QString::fromUtf8(failure.what()), QString::fromUtf8(e.what()))
                    .toStdString());
        }
        gaugeStep(gauge, QString(), 4);
        throw;
    }
    journal.finish();
    gaugeStep(gauge, QString(), 4);
    return Outcome::Done;
}

} // namespace accounts
