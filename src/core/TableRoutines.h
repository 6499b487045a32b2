#pragma once

#include "platform/dbf/FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dbf {
class Table;
using Bookmark = quint32; // as Table.h has it
}

namespace qmk {

// The table routines every window shares. Paths are built from appState().DataFolder; file names
// are found whatever their case.

// Closes the table and opens DataFolder + fileName on it. On failure shows showCannotOpen's
// warning with the engine's cause (ErrorText::causeFor) and returns false; the table stays closed.
bool OpenDataTable(dbf::Table &table, const QString &fileName);
// The warning "Unable to open the file: " + path, with the cause, when there is one, on the next line.
void showCannotOpen(const QString &path, const QString &cause = QString());
// Opens DataFolder + fileName exclusively and packs it. A table another workstation has open is
// passed over silently (the pack waits for a later start); any other failure is shown as a
// warning. The table is closed afterwards in every case.
void PackDataTable(dbf::Table &table, const QString &fileName);
// Clears the production-index flag of a .dbf so that it opens without its .mdx. Raises
// dbf::DbfError on input and output errors. The whole path is used, however long.
void ClearMdxFlag(const QString &dbfPath);
// Assigns every non-null field of the source's current row to the target's field of the same name
// (the target must be in append or edit state and have every such field).
void CopyRecordFields(const dbf::Table &source, dbf::Table &target);
// The rows of one account on a cursor of a group table (its ACTNUMBER tag), in record order.
QList<dbf::Bookmark> AccountRows(dbf::Table &table, const QString &number);
// Copies a file byte for byte, replacing the target only once the copy is complete; false on any error.
bool CopyFileTo(const QString &source, const QString &target);

// When DataFolder + tableName + ".mdx" is missing or unusable: clears the table's index flag and
// adds the tags (by default the catalogue's tags of that table), leaving the cursor closed; returns
// true then. Returns false, touching nothing, when the index is there.
bool RestoreLostTags(const QString &tableName, dbf::Table &cursor);
bool RestoreLostTags(const QString &tableName, const QList<dbf::TagDef> &tags, dbf::Table &cursor);

// Give a group's tables back their index tags when their .mdx is missing or unusable, then pack the
// table when a pack is pending (see PackPending). Errors of ClearMdxFlag and of adding a tag reach
// the caller.
void RebuildAccountsIndexes(const QString &group, dbf::Table &cursor);
void RebuildNotesIndexes(const QString &group, dbf::Table &cursor);
void RebuildFieldsIndexes(const QString &group, dbf::Table &cursor);
void RebuildLettersIndexes(const QString &group, dbf::Table &cursor);
// The same four, in that order, before a group's tables are opened.
void RepairGroupTables(const QString &group, dbf::Table &accounts, dbf::Table &notes, dbf::Table &fields,
                       dbf::Table &letters);
// Tags of the two older accounts layouts, for the one-time conversions: no pack, PackPending untouched.
void RebuildPreV2AccountsIndexes(const QString &group, dbf::Table &cursor);
void RebuildPreV5AccountsIndexes(const QString &group, dbf::Table &cursor);

// The names of the account statuses (priority levels) 1 to 20, empty slots left out; with numbers,
// each entry is the name + TAB + its number. A missing table leaves the list empty without a
// message; one that fails to open, after OpenDataTable's message.
void LoadStatusTypes(QStringList &list, bool withNumbers);
void LoadPriorityLevels(QStringList &list, bool withNumbers);

// A CARRIER key not yet used: name + n for the first n = 1, 2, ... that no carrier has. When
// name + n would not fit the CARRIER field, the name is shortened so that the whole key fits and
// stays unique. The cursor's current tag is restored.
QString UniqueCarrierKey(dbf::Table &carriers, const QString &name);

} // namespace qmk
