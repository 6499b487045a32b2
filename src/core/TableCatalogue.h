#pragma once

#include "platform/dbf/FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qmk {

enum class TableKind {
    Global,    // delivered once in the data folder
    Template,  // AccountGroups_*.dbf, copied to make a group's tables
    Update,    // Merge*.dbf of a letter-library update
    OldLayout, // older accounts layouts that the one-time conversions still read
};

// The four tables every account group owns.
enum class GroupTable { Accounts, Notes, Letters, Fields };

struct TableLayout
{
    QString fileName; // as the installation spells it, e.g. "AccountGroups.dbf"
    TableKind kind = TableKind::Global;
    QList<dbf::FieldDef> fields;
    QList<dbf::TagDef> tags; // in the order they are added

    QString baseName() const;                              // fileName without ".dbf"
    bool hasMemo() const;                                  // true when the table has a .dbt memo file
    const dbf::FieldDef *field(const QString &name) const; // case-insensitive, nullptr if absent
    QStringList fieldNames() const;
};

// Every table layout the program keeps in the data folder, with its fields and the tags of its
// production index. Lookups ignore letter case and an optional ".dbf"; a group's table
// ("Working_Notes.dbf") resolves to the template layout of its kind.
class TableCatalogue
{
public:
    static const TableCatalogue &instance();

    const QList<TableLayout> &tables() const { return mTables; }
    QList<const TableLayout *> tablesOfKind(TableKind kind) const;

    // nullptr when the name belongs to no known table.
    const TableLayout *find(const QString &tableName) const;
    // As find(), but a name that is not in the catalogue is a programming error (throws std::logic_error).
    const TableLayout &table(const QString &tableName) const;

    const TableLayout &groupTemplate(GroupTable table) const;
    static QString groupSuffix(GroupTable table); // "_Accounts", "_Notes", ...
    static QList<GroupTable> groupTables();       // accounts, notes, fields, letters (repair order)

    // The older accounts layouts: before follow-up and status fields, and before denial types.
    const TableLayout &preV2Accounts() const;
    const TableLayout &preV5Accounts() const;

    // Global tables whose lost tags start-up adds back, in that order (base names).
    static QStringList globalIndexedTables();
    // Global tables packed at start-up when a pack is pending, in that order (file names).
    static QStringList globalPackOrder();

private:
    TableCatalogue();
    QList<TableLayout> mTables;
};

} // namespace qmk
