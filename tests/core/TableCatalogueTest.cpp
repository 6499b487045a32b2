/*
 * Checks the table catalogue's layouts as data: tag names and expressions, dBASE field rules, the
 * sizes other code depends on, and lookup of table files by any spelling. Most tests loop over
 * every layout cat() returns and report the table and field on failure. fieldsOfExpression turns a
 * tag's key expression into the field names it uses, so each tag can be checked against its own
 * table's fields. The last tests compare related layouts, covering the update tables, the older
 * account layouts and the start-up rebuild and pack lists.
 */
#include "core/TableCatalogue.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using qmk::GroupTable;
using qmk::TableCatalogue;
using qmk::TableKind;
using qmk::TableLayout;
using dbf::FieldType;

namespace {

const TableCatalogue &cat()
{
    return TableCatalogue::instance();
}

// Field names a key expression refers to (function names stripped).
QStringList fieldsOfExpression(const QString &expression)
{
    // The dBASE functions used in key expressions are dropped, and every other identifier is taken
    // as a field name.
    static const QSet<QString> functions{"DTOC", "DTOS", "UPPER", "STR"};
    QStringList out;
    // Identifiers cannot start with a digit, so in "STR(NUM,10)" the match gives STR and NUM, and
    // the width 10 is skipped; with STR removed, only NUM is left.
    QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (auto it = word.globalMatch(expression); it.hasNext();) {
        const QString w = it.next().captured().toUpper();
        if (!functions.contains(w))
            out << w;
    }
    return out;
}

TEST(TableCatalogue, EveryTagIsKeyedOnFieldsOfItsTable)
{
    for (const TableLayout &t : cat().tables()) {
        QSet<QString> tagNames;
        for (const dbf::TagDef &tag : t.tags) {
            // Tag names must be unique within one table.
            EXPECT_FALSE(tagNames.contains(tag.name))
                << t.fileName.toStdString() << " tag " << tag.name.toStdString();
            tagNames << tag.name;
            // Tag names are limited to 10 characters.
            EXPECT_LE(tag.name.size(), 10) << tag.name.toStdString();
            const QStringList fields = fieldsOfExpression(tag.expression);
            // An expression that names no field at all would make the loop below pass vacuously,
            // so it is stopped here.
            ASSERT_FALSE(fields.isEmpty()) << t.fileName.toStdString() << " " << tag.name.toStdString();
            for (const QString &f : fields)
                EXPECT_NE(t.field(f), nullptr) << t.fileName.toStdString() << " tag " << tag.name.toStdString()
                                               << " names missing field " << f.toStdString();
        }
    }
}

TEST(TableCatalogue, FieldsAreValidDbaseColumnsSizedByTheOneRule)
{
    for (const TableLayout &t : cat().tables()) {
        QSet<QString> names;
        // The record length starts at 1 for the deletion flag and adds each field's length. For
        // example, C(80) plus N(12,2) gives 93, and the total must stay within 4000.
        int recordLength = 1; // deletion flag
        for (const dbf::FieldDef &f : t.fields) {
            const std::string where = (t.fileName + "." + f.name).toStdString();
            EXPECT_FALSE(names.contains(f.name)) << where;
            names << f.name;
            // Field names must be upper case and 1 to 10 characters long.
            EXPECT_EQ(f.name, f.name.toUpper()) << where;
            EXPECT_GE(f.name.size(), 1) << where;
            EXPECT_LE(f.name.size(), 10) << where;
            recordLength += f.length;
            switch (f.type) {
            case FieldType::Character:
                // Character fields are 1 to 254 long and have no decimals.
                EXPECT_TRUE(f.length >= 1 && f.length <= 254) << where;
                EXPECT_EQ(f.decimals, 0) << where;
                break;
            case FieldType::Numeric: {
                const QPair<int, int> size{f.length, f.decimals};
                // Numeric fields may take only the four shapes N(12,2), N(5,2), N(4,0) and
                // N(10,0); any other pair fails and prints its size.
                EXPECT_TRUE(size == qMakePair(12, 2) || size == qMakePair(5, 2) || size == qMakePair(4, 0)
                            || size == qMakePair(10, 0))
                    << where << " N(" << f.length << "," << f.decimals << ")";
                break;
            }
            // Date, logical and memo fields have the fixed lengths 8, 1 and 10.
            case FieldType::Date: EXPECT_EQ(f.length, 8) << where; break;
            case FieldType::Logical: EXPECT_EQ(f.length, 1) << where; break;
            case FieldType::Memo: EXPECT_EQ(f.length, 10) << where; break;
            }
        }
        EXPECT_LE(recordLength, 4000) << t.fileName.toStdString();
    }
}

struct SizeCase
{
    const char *table;
    const char *field;
    FieldType type;
    int length;
    int decimals;
};

// Sizes the dialogs and the merge rely on; a changed size silently cuts user input.
TEST(TableCatalogue, FieldsHaveTheSizesTheProgramRelyOn)
{
    // Config's NUM4 is listed as a character field here, not numeric, and the test holds it to
    // that.
    const SizeCase cases[] = {
        {"Working_Accounts", "ACTNUMBER", FieldType::Character, 80, 0},
        {"Working_Accounts", "PATPHONE", FieldType::Character, 15, 0},
        {"Working_Accounts", "TOTALCHGS", FieldType::Numeric, 12, 2},
        {"Working_Accounts", "MISCNUM1", FieldType::Numeric, 12, 2},
        {"Working_Accounts", "STATTYPE", FieldType::Numeric, 4, 0},
        {"Working_Accounts", "USER", FieldType::Character, 3, 0},
        {"Working_Accounts", "STATNOTE", FieldType::Memo, 10, 0},
        {"Working_Notes", "NOTEDESC", FieldType::Character, 42, 0},
        {"Working_Fields", "LONG3", FieldType::Character, 100, 0},
        {"Working_Fields", "NUM5", FieldType::Numeric, 12, 2},
        {"Working_Fields", "BOOL5", FieldType::Logical, 1, 0},
        {"AccountGroups", "ACTGRPNAME", FieldType::Character, 60, 0},
        {"AccountGroups", "MARGINB", FieldType::Numeric, 5, 2},
        {"config", "STRING5", FieldType::Character, 40, 0},
        {"config", "NUM4", FieldType::Character, 60, 0},
        {"stattype", "STATTYPE20", FieldType::Character, 40, 0},
        {"plevels", "LEVEL20", FieldType::Character, 40, 0},
        {"Carriers", "CARRIER", FieldType::Character, 80, 0},
        {"DenialTypes", "DENIALDESC", FieldType::Character, 50, 0},
        {"users", "EMPPASS", FieldType::Character, 128, 0},
        {"users", "EMPLOC", FieldType::Character, 80, 0},
        {"Menu", "MENU_ACCES", FieldType::Numeric, 4, 0},
        {"PatientTracking", "TRACTGROUP", FieldType::Character, 80, 0},
        {"MasterLetters", "LETTERNAME", FieldType::Character, 80, 0},
        {"Agencies", "INFO", FieldType::Memo, 10, 0},
    };
    for (const SizeCase &c : cases) {
        // table() is used here, so a misspelt table name throws rather than giving a null layout.
        const dbf::FieldDef *f = cat().table(c.table).field(c.field);
        ASSERT_NE(f, nullptr) << c.table << "." << c.field;
        EXPECT_EQ(f->type, c.type) << c.table << "." << c.field;
        EXPECT_EQ(f->length, c.length) << c.table << "." << c.field;
        EXPECT_EQ(f->decimals, c.decimals) << c.table << "." << c.field;
    }
}

TEST(TableCatalogue, FindsTablesWhateverTheSpelling)
{
    const struct
    {
        const char *name;
        const char *expected; // nullptr: not a table
    } cases[] = {
        {"users.dbf", "users.dbf"},
        {"Users.dbf", "users.dbf"},
        {"USERS", "users.dbf"},
        {"Labels.dbf", "labels.dbf"},
        {"Config.dbf", "config.dbf"},
        {"AccountGroups.dbf", "AccountGroups.dbf"},
        {"AccountGroups_Accounts.dbf", "AccountGroups_Accounts.dbf"},
        {"Working_Accounts.dbf", "AccountGroups_Accounts.dbf"},
        {"resolved_notes", "AccountGroups_Notes.dbf"},
        {"CV_Accounts.dbf", "AccountGroups_Accounts.dbf"},
        {"Working_Fields.DBF", "AccountGroups_Fields.dbf"},
        {"mergemasterletters.dbf", "MergeMasterLetters.dbf"},
        {"_Accounts.dbf", nullptr},
        {"My Group_Accounts.dbf", nullptr},
        {"Group1_Letters.dbf", nullptr},
        {"nosuch.dbf", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        const TableLayout *t = cat().find(c.name);
        if (!c.expected) {
            EXPECT_EQ(t, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->fileName, QString(c.expected)) << c.name;
    }
    // Where find returns null for an unknown name, table() throws std::logic_error instead.
    EXPECT_THROW(cat().table("nosuch"), std::logic_error);
}

TEST(TableCatalogue, UpdateTablesMatchTheirPermanentTables)
{
    for (const char *name : {"Categories", "SubCategories", "MasterLetters"}) {
        const TableLayout &permanent = cat().table(name);
        // Each update table is named "Merge" followed by its permanent table's name.
        const TableLayout &update = cat().table(QStringLiteral("Merge") + name);
        EXPECT_EQ(update.kind, TableKind::Update);
        // Field names must match in the same order, and tags must match pairwise by name and
        // expression, so the merge can copy rows and search both tables with the same tag.
        EXPECT_EQ(update.fieldNames(), permanent.fieldNames()) << name;
        ASSERT_EQ(update.tags.size(), permanent.tags.size()) << name;
        for (int i = 0; i < update.tags.size(); ++i) {
            EXPECT_EQ(update.tags[i].name, permanent.tags[i].name);
            EXPECT_EQ(update.tags[i].expression, permanent.tags[i].expression);
        }
    }
}

TEST(TableCatalogue, OlderAccountLayoutsLackOnlyTheFieldsAddedLater)
{
    // The current group accounts layout is the reference, and each older layout is that list with
    // some names taken out.
    const QStringList current = cat().groupTemplate(GroupTable::Accounts).fieldNames();
    const struct
    {
        const TableLayout &layout;
        QStringList missing;
        int tags;
    } cases[] = {
        {cat().preV2Accounts(),
         {"FUDATE", "STATTYPE", "STATNOTE", "USER", "DENIALTYPE", "PRIORITY", "PLACEDATE"},
         5},
        {cat().preV5Accounts(), {"DENIALTYPE", "PRIORITY", "PLACEDATE"}, 8},
    };
    for (const auto &c : cases) {
        QStringList expected = current;
        // removeAll keeps the order of the rest, so the older layout must list its fields in the
        // same order as the current one.
        for (const QString &m : c.missing)
            expected.removeAll(m);
        EXPECT_EQ(c.layout.fieldNames(), expected) << c.layout.fileName.toStdString();
        EXPECT_EQ(c.layout.tags.size(), c.tags);
        for (const dbf::TagDef &tag : c.layout.tags)
            EXPECT_NE(c.layout.field(tag.expression), nullptr);
    }
}

TEST(TableCatalogue, StartUpListsNameIndexedGlobalTables)
{
    QSet<QString> rebuilt;
    // Every table rebuilt at start-up must be a global table that has at least one tag.
    for (const QString &name : TableCatalogue::globalIndexedTables()) {
        const TableLayout *t = cat().find(name);
        ASSERT_NE(t, nullptr) << name.toStdString();
        EXPECT_EQ(t->kind, TableKind::Global);
        EXPECT_FALSE(t->tags.isEmpty()) << name.toStdString();
        rebuilt << t->fileName;
    }
    // Every indexed global table is rebuilt at start-up, except the in-use table whose tag the
    // session tidy adds.
    for (const TableLayout *t : cat().tablesOfKind(TableKind::Global)) {
        // InUse.dbf is the one indexed global table allowed to be left out of the start-up list.
        if (!t->tags.isEmpty() && t->fileName != "InUse.dbf") {
            EXPECT_TRUE(rebuilt.contains(t->fileName)) << t->fileName.toStdString();
        }
    }
    // The pack list holds 12 names, and each must resolve to a catalogue table.
    EXPECT_EQ(TableCatalogue::globalPackOrder().size(), 12);
    for (const QString &name : TableCatalogue::globalPackOrder())
        EXPECT_NE(cat().find(name), nullptr) << name.toStdString();
}

} // namespace
