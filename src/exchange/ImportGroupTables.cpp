/*
 * Opens, writes through and closes the group tables an import uses. OpenGroupTables first closes
 * any previous set and repairs indexes. It then opens each group table in a fixed order with its
 * index tag, stops at the first failure, and finally opens the shared carriers table. postAndFlush
 * posts rows and uses its timer to batch disk flushes. close cancels any unfinished row before
 * closing.
 */
#include "exchange/ImportGroupTables.h"

#include "core/AppState.h"
#include "core/GroupFiles.h"
#include "core/TableRoutines.h"

namespace exchange {

bool ImportGroupTables::OpenGroupTables(const QString &group)
{
    close();
    // An invalid name opens nothing; the message names the letters table because that is the first
    // one the loop would open.
    if (!qmk::GroupFiles::isValidName(group)) {
        qmk::appState().TableOpenFailed = true;
        qmk::showCannotOpen(qmk::appState().DataFolder + group + QStringLiteral("_Letters.dbf"));
        return false;
    }
    qmk::RepairGroupTables(group, TblAccount, TblNotes, TblFields, TblLetters);
    // Each open overwrites TableOpenFailed, so after a successful loop the flag describes only the
    // carriers table opened below.
    const struct
    {
        dbf::Table *table;
        const char *suffix;
        const char *tag;
    } order[] = {
        {&TblLetters, "_Letters.dbf", "ACTNUMBER"},
        {&TblNotes, "_Notes.dbf", "ACTNUMBER"},
        {&TblFields, "_Fields.dbf", "ACTNUMBER"},
        {&TblAccount, "_Accounts.dbf", "ACTNAME"},
    };
    for (const auto &o : order) {
        const bool ok = qmk::OpenDataTable(*o.table, group + QLatin1String(o.suffix));
        qmk::appState().TableOpenFailed = !ok;
        if (!ok)
            return false;
        o.table->setCurrentTag(QLatin1String(o.tag));
    }
    const bool carriersOk = qmk::OpenDataTable(TblCarriers, QStringLiteral("Carriers.dbf"));
    qmk::appState().TableOpenFailed = !carriersOk;
    // A carriers failure still returns true, with the flag left set, so the import goes on without
    // adding carriers.
    if (carriersOk)
        TblCarriers.setCurrentTag(QStringLiteral("CARRIER"));
    return true;
}

void ImportGroupTables::cancelPending()
{
    for (dbf::Table *t : {&TblAccount, &TblNotes, &TblFields, &TblLetters, &TblCarriers}) {
        if (t->isOpen() && (t->state() == dbf::Table::State::Edit || t->state() == dbf::Table::State::Append))
            t->cancel();
    }
}

void ImportGroupTables::close()
{
    cancelPending();
    for (dbf::Table *t : {&TblAccount, &TblNotes, &TblFields, &TblLetters, &TblCarriers}) {
        if (t->isOpen())
            t->close();
    }
}

void ImportGroupTables::postAndFlush(dbf::Table &table)
{
    // A post reaches the other workstations at once; making it durable on every row would
    // slow a large import to a crawl (a disk sync each), so rows are made durable once a
    // second and when the tables close.
    table.post();
    // The first post only starts the timer. For example, posts at 0, 400 and 1100 ms give one
    // flush, at 1100, and the timer then restarts.
    if (!mSinceFlush.isValid()) {
        mSinceFlush.start();
        return;
    }
    if (mSinceFlush.elapsed() < FlushEveryMs)
        return;
    mSinceFlush.restart();
    // Letters are never written by an import, so they are left out of the flush.
    for (dbf::Table *t : {&TblAccount, &TblNotes, &TblFields, &TblCarriers}) {
        if (t->isOpen())
            t->flush();
    }
}

} // namespace exchange
