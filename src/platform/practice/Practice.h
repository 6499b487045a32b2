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

#include "platform/practice/Column.h"
#include "platform/practice/IndexCatalogue.h"
#include "platform/practice/PracticeError.h"
#include "platform/practice/Table.h"
#include "platform/practice/TableDump.h"
