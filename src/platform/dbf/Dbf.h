#pragma once

// The table engine: dBASE IV tables (.dbf) with memo files (.dbt, 512-byte blocks) and a
// production index (.mdx, our own format) shared by several workstations on one data folder.
//
//   dbf::Table::create(path, fields, tags)   make a table (FieldDef: name, type C/N/D/L/M, size)
//   dbf::Table t; t.open(path);              one cursor; open(path, true) = exclusive (for pack)
//   t.append(); t.setText("NAME", "x"); t.setMemo("NOTE", rtf); t.post();   written through at once
//   for (t.first(); !t.eof(); t.next()) t.text("NAME"), t.date("BORN"), t.memo("NOTE") ...
//     (also by field number: t.text(i), t.number(i); t.value(i) gives a QVariant, invalid when null)
//   t.edit() ... t.post()  holds the record lock in between; t.isRecordLocked() tests another's lock
//   t.addTag("DATEDESC", "DTOC(DATE)+NOTEDESC"); t.setCurrentTag("DATEDESC"); t.findKey({...})
//   t.setKey(); t.setText("CATIDENT", c); t.setText("SUBIDENT", s); t.gotoKey() / t.gotoNearest()
//   t.setMasterLink(&accounts, "ACTNUMBER")  detail rows follow the master's row
//   t.setFilter("STATTYPE = '3' AND FUDATE < '12/31/2026'"); t.setFiltered(true)
//   t.flush() makes posted rows durable; t.close().
//   Table x; x.open(path, true); x.pack();  removes deleted rows, compacts memos (needs the table alone)
//   dbf::clearMdxFlag(path) lets a table whose .mdx was lost open without it;
//   dbf::hasProductionIndex(path) tells whether its .mdx is present and usable.
//   dbf::FileResolver finds data-folder files whatever the case of their names.
//   dbf::TableHold tells whether a table is open anywhere and keeps cursors out while its files
//     are replaced, without opening it.
//   dbf::FileSetCommit::commit(folder, files) puts new table files in as one unit; a crash half way
//     is finished at the next open of a table there (or by FileSetCommit::recover at start-up).
//   dbf::TableCheck::problem(path) tells a sound table from a damaged file by its header alone.
// Every failure raises dbf::DbfError naming the file and the cause.

#include "platform/dbf/DbfError.h"
#include "platform/dbf/FieldDef.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/Filter.h"
#include "platform/dbf/KeyExpression.h"
#include "platform/dbf/ProductionIndex.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableCheck.h"
#include "platform/dbf/TableHold.h"
