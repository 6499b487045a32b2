#pragma once

// Reading the practice-management system's tables (.ADT files), read-only, in place of that
// system's client library:
//  - Table: opens a table by name in a folder (names matched without regard to case), visits
//    its rows in record order or in an index order built in memory (first, last, next, eof,
//    findKey, findNearest) and reads fields by name as integer, float, money, text, date,
//    time, timestamp or logical. Deleted records are skipped.
//  - IndexCatalogue: the key fields of the practice system's own indexes (PRIMARY, IDXCLAIM).
//  - PracticeError: every failure (missing, damaged, truncated or encrypted table), with the
//    file and the cause in its message.
//  - dumpTable: prints a table's columns and rows.
// Amounts are double columns, read as money (ten-thousandths) when wanted; memo, binary,
// money and other column types are listed but reading them fails clearly. A table whose
// records are not plain (an encrypted table, whatever marks it so) is refused when opened.

#include "platform/practice/Column.h"
#include "platform/practice/IndexCatalogue.h"
#include "platform/practice/PracticeError.h"
#include "platform/practice/Table.h"
#include "platform/practice/TableDump.h"
