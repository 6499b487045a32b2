/*
 * Builds one fixed catalogue of dBASE table layouts, each a file name, a kind, its fields and its
 * index tags. The kinds are the templates of the per-group tables, the global tables, the
 * letter-library update tables and the older accounts layouts. Small helpers build field and tag
 * definitions, and buildTables assembles them into the list that instance() creates once on first
 * use. Lookups match the file's base name case-insensitively. A name that is not listed but is a
 * run of letters followed by a group suffix resolves to that suffix's template; table() throws
 * where find returns null.
 */
#include "core/TableCatalogue.h"

#include <stdexcept>

namespace qmk {

namespace {

using dbf::FieldDef;
using dbf::FieldType;
using dbf::TagDef;

// Field sizes follow one rule wherever the table's own definition leaves them open:
// money and user numbers N(12,2), margins N(5,2), small integers N(4,0), other numbers
// N(10,0), text of open size 80 characters.
FieldDef text(const QString &name, int length = 80)
{
    // Character fields carry no decimals; a call without a length gets the open size of 80.
    return {name, FieldType::Character, length, 0};
}
FieldDef money(const QString &name)
{
    return {name, FieldType::Numeric, 12, 2};
}
FieldDef margin(const QString &name)
{
    return {name, FieldType::Numeric, 5, 2};
}
FieldDef smallInt(const QString &name)
{
    return {name, FieldType::Numeric, 4, 0};
}
FieldDef number(const QString &name)
{
    return {name, FieldType::Numeric, 10, 0};
}
FieldDef date(const QString &name)
{
    // Width 8 is the fixed size of a dBASE date field.
    return {name, FieldType::Date, 8, 0};
}
FieldDef logical(const QString &name)
{
    return {name, FieldType::Logical, 1, 0};
}
// A memo field holds a 10-character block reference; its text lives in the table's memo file.
FieldDef memo(const QString &name)
{
    return {name, FieldType::Memo, 10, 0};
}

// A password hash string of libsodium (crypto_pwhash_STRBYTES) fits in 128 characters.
constexpr int PasswordHashLength = 128;

TagDef tag(const QString &field)
{
    // The tag takes the field's own name, and its key expression is just that field.
    return {field, field};
}
TagDef tagOn(const QString &name, const QString &field)
{
    return {name, field};
}
TagDef exprTag(const QString &name, const QString &expression)
{
    // The expression is kept as written, e.g. "CATIDENT+SUBIDENT" keys on the two fields joined.
    return {name, expression};
}

// One single-field tag per name, in the order given.
QList<TagDef> tags(const QStringList &fields)
{
    QList<TagDef> out;
    for (const QString &f : fields)
        out << tag(f);
    return out;
}

// The account fields common to every accounts layout, then the fields each layout adds.
QList<FieldDef> accountFields(bool withFollowUp, bool withDenial)
{
    // The list order is the order of the fields in the record, so new fields go after these and
    // before any layout-specific ones.
    QList<FieldDef> f{
        text("ACTNUMBER", 80), text("ACTNAME", 80),   text("PATNAME", 60),   memo("PATADDRESS"),
        text("PATPHONE", 15),  text("RESPPARTY", 60), text("RESPPHONE", 15), money("TOTALCHGS"),
        date("ADMITDATE"),     date("DISCGDATE"),     text("PROCCODE", 50),  text("DISCGDIAG", 50),
        text("ATTENDPHY", 60),
    };
    // Policy fields are grouped by kind, not by policy: POLICY1..POLICY3, then
    // POLICY1CAR..POLICY3CAR and so on, 24 fields in all.
    for (int p = 1; p <= 3; ++p)
        f << text(QStringLiteral("POLICY%1").arg(p), 80);
    for (int p = 1; p <= 3; ++p)
        f << text(QStringLiteral("POLICY%1CAR").arg(p), 80);
    for (int p = 1; p <= 3; ++p)
        f << memo(QStringLiteral("POLICY%1ADD").arg(p));
    for (int p = 1; p <= 3; ++p)
        f << text(QStringLiteral("POLICY%1PH").arg(p), 15);
    for (int p = 1; p <= 3; ++p)
        f << text(QStringLiteral("POLICY%1FAX").arg(p), 15);
    for (int p = 1; p <= 3; ++p)
        f << date(QStringLiteral("POLICY%1DAT").arg(p));
    for (int p = 1; p <= 3; ++p)
        f << date(QStringLiteral("POLICY%1EFF").arg(p));
    for (int p = 1; p <= 3; ++p)
        f << text(QStringLiteral("POLICY%1EMP").arg(p), 60);
    f << text("MISC1", 20) << text("MISC2", 20) << text("MISC3", 50) << money("MISCNUM1") << money("MISCNUM2")
      << date("MISCDATE") << logical("MISCBOOL") << logical("EXPORTED");
    // Follow-up fields always come before denial fields. The current template (true, true) has
    // 13+24+8+4+3 = 52 fields, PreV5 (true, false) has 49 and PreV2 (false, false) has 45.
    if (withFollowUp)
        f << date("FUDATE") << smallInt("STATTYPE") << memo("STATNOTE") << text("USER", 3);
    if (withDenial)
        f << smallInt("DENIALTYPE") << smallInt("PRIORITY") << date("PLACEDATE");
    return f;
}

// Ten provider fields shared by AccountGroups.dbf and config.dbf.
QList<FieldDef> providerFields()
{
    return {text("NAME", 60),  text("ADDRESS1", 60), text("ADDRESS2", 60), text("ADDRESS3", 60), text("CITY", 40),
            text("STATE", 20), text("ZIP", 10),      text("NUMBER", 25),   text("PHONE", 15),    text("FAX", 15)};
}

QList<FieldDef> marginFields()
{
    return {margin("MARGINT"), margin("MARGINL"), margin("MARGINR"), margin("MARGINB")};
}

// Twenty 40-character slots: prefix "LEVEL" gives LEVEL1 through LEVEL20.
QList<FieldDef> nameSlots(const QString &prefix)
{
    QList<FieldDef> f;
    for (int n = 1; n <= 20; ++n)
        f << text(prefix + QString::number(n), 40);
    return f;
}

// Append order is the order find searches, so on duplicate base names the first entry wins.
QList<TableLayout> buildTables()
{
    QList<TableLayout> t;
    const auto add = [&t](const QString &file, TableKind kind, const QList<FieldDef> &fields,
                          const QList<TagDef> &tagList) {
        t.append(TableLayout{file, kind, fields, tagList});
    };

    // Templates of the group tables.
    add("AccountGroups_Accounts.dbf", TableKind::Template, accountFields(true, true),
        tags({"ACTNUMBER", "ACTNAME", "FUDATE", "DISCGDATE", "POLICY1CAR", "TOTALCHGS", "STATTYPE", "USER",
              "DENIALTYPE", "PRIORITY"}));
    // DATEDESC keys notes on the date's text followed by the description.
    add("AccountGroups_Notes.dbf", TableKind::Template,
        {text("ACTNUMBER", 80), date("DATE"), text("NOTEDESC", 42), memo("NOTE"), logical("EXPORTED")},
        {tag("ACTNUMBER"), exprTag("DATEDESC", "DTOC(DATE)+NOTEDESC")});
    add("AccountGroups_Letters.dbf", TableKind::Template,
        {text("ACTNUMBER", 80), text("DESC", 50), text("CATIDENT", 20), text("SUBIDENT", 20),
         text("LETTERNAME", 80), memo("LETTER"), date("DATECREATE"), date("DATEFPRINT"), date("DATELPRINT")},
        {tag("ACTNUMBER"), exprTag("CATSUBLET", "CATIDENT+SUBIDENT+LETTERNAME")});
    {
        // One ACTNUMBER key, then 5 strings, 3 long strings, 5 numbers and 5 logicals.
        QList<FieldDef> f{text("ACTNUMBER", 80)};
        for (int n = 1; n <= 5; ++n)
            f << text(QStringLiteral("STRING%1").arg(n), 50);
        for (int n = 1; n <= 3; ++n)
            f << text(QStringLiteral("LONG%1").arg(n), 100);
        for (int n = 1; n <= 5; ++n)
            f << money(QStringLiteral("NUM%1").arg(n));
        for (int n = 1; n <= 5; ++n)
            f << logical(QStringLiteral("BOOL%1").arg(n));
        add("AccountGroups_Fields.dbf", TableKind::Template, f, {tag("ACTNUMBER")});
    }

    // Global tables.
    {
        QList<FieldDef> f{text("ACTGRPNAME", 60), text("ACTGRPDESC", 60), number("ACTGRPORD"),
                          logical("ACTGRPDFLT"),  logical("DEFPROVIDE"),  logical("DEFLETTER")};
        f << providerFields() << marginFields() << memo("HEADER") << memo("FOOTER");
        // Group names and their display order are both indexed.
        add("AccountGroups.dbf", TableKind::Global, f, tags({"ACTGRPNAME", "ACTGRPORD"}));
    }
    {
        QList<FieldDef> f = providerFields();
        // In config.dbf the STRING, BOOL and NUM slots are all character fields; the fifth of each
        // is 40 long and the others 60.
        for (int n = 1; n <= 5; ++n)
            f << text(QStringLiteral("STRING%1").arg(n), n == 5 ? 40 : 60);
        for (int n = 1; n <= 3; ++n)
            f << text(QStringLiteral("LONG%1").arg(n), 60);
        for (int n = 1; n <= 5; ++n)
            f << text(QStringLiteral("BOOL%1").arg(n), n == 5 ? 40 : 60);
        for (int n = 1; n <= 5; ++n)
            f << text(QStringLiteral("NUM%1").arg(n), n == 5 ? 40 : 60);
        f << marginFields() << memo("HEADER") << memo("FOOTER");
        // config.dbf has no tags and therefore no index.
        add("config.dbf", TableKind::Global, f, {});
    }
    // stattype.dbf and plevels.dbf each hold twenty name slots and no tags.
    add("stattype.dbf", TableKind::Global, nameSlots("STATTYPE"), {});
    add("plevels.dbf", TableKind::Global, nameSlots("LEVEL"), {});
    add("Carriers.dbf", TableKind::Global,
        {text("CARRIER", 80), text("NAME", 80), memo("ADDRESS"), text("PHONE"), text("FAX"), text("MISC1"),
         text("MISC2"), text("MISC5")},
        tags({"CARRIER", "NAME"}));
    add("DenialTypes.dbf", TableKind::Global, {smallInt("DENIALNO"), text("DENIALDESC", 50)}, tags({"DENIALNO"}));
    // EMPMSNUM is 3 characters, the same width as USER, USERNO and TRUSER in the tables that refer
    // to a user; EMPPASS is sized for the hash string.
    add("users.dbf", TableKind::Global,
        {text("EMPMSNUM", 3), text("EMPNAME", 80), text("EMPPASS", PasswordHashLength), smallInt("EMPLEVEL"),
         text("EMPLOC"), text("EMPPHONE"), text("EMPEXT"), text("EMPFAX")},
        tags({"EMPMSNUM", "EMPNAME"}));
    // Menu tags are named KEY and USED rather than after their fields.
    add("Menu.dbf", TableKind::Global,
        {text("MENU_KEY"), text("MENU_DESC"), smallInt("MENU_ACCES"), smallInt("MENU_USED")},
        {tagOn("KEY", "MENU_KEY"), tagOn("USED", "MENU_USED")});
    add("InUse.dbf", TableKind::Global, {text("USERNO", 3), logical("LOGGEDIN")}, tags({"USERNO"}));
    add("PatientTracking.dbf", TableKind::Global,
        {text("TRUSER", 3), date("TRDATE"), text("TRACCOUNT", 80), text("TRDESC", 50), memo("TRDESCL"),
         text("TRACTGROUP", 80)},
        tags({"TRUSER"}));
    add("labels.dbf", TableKind::Global,
        {text("CONTACT", 80), text("NAME", 80), memo("ADDRESS"), text("MISC1", 20), text("MISC2", 50),
         text("MISC3", 80), logical("MISC4"), number("MISC5"), logical("INCLUDE")},
        {});

    // These category, subcategory and letter layouts are shared by the permanent tables and their
    // Merge counterparts, so both always have the same fields and tags.
    const QList<FieldDef> categoryFields{text("CATIDENT", 20), text("CATDESC", 80), logical("DEFAULT"),
                                         text("STATES")};
    const QList<TagDef> categoryTags = tags({"CATDESC", "CATIDENT"});
    const QList<FieldDef> subCategoryFields{text("CATIDENT", 20), text("SUBIDENT", 20), text("SUBCATDESC", 80),
                                            logical("DEFAULT"), text("STATES")};
    const QList<TagDef> subCategoryTags{tag("CATIDENT"), exprTag("CATSUBCAT", "CATIDENT+SUBIDENT"),
                                        tag("SUBCATDESC"), tag("SUBIDENT")};
    const QList<FieldDef> letterFields{text("CATIDENT", 20), text("SUBIDENT", 20), text("LETTERNAME", 80),
                                       memo("LETTER"),       logical("DEFAULT"),   text("LINK"),
                                       text("MISCSTR1"),     text("MISCSTR2"),     number("MISCNUM1"),
                                       number("MISCNUM2")};
    const QList<TagDef> letterTags{exprTag("CATSUBCAT", "CATIDENT+SUBIDENT"),
                                   exprTag("CATSUBLET", "CATIDENT+SUBIDENT+LETTERNAME"), tag("LETTERNAME"),
                                   tag("SUBIDENT")};
    add("Categories.dbf", TableKind::Global, categoryFields, categoryTags);
    add("SubCategories.dbf", TableKind::Global, subCategoryFields, subCategoryTags);
    add("MasterLetters.dbf", TableKind::Global, letterFields, letterTags);
    add("MasterForms.dbf", TableKind::Global, {text("FORMNAME"), memo("FORM")}, tags({"FORMNAME"}));
    add("Agencies.dbf", TableKind::Global, {text("AGENCY"), memo("INFO")}, tags({"AGENCY"}));

    // A letter-library update carries the layouts and tags of the permanent tables.
    add("MergeCategories.dbf", TableKind::Update, categoryFields, categoryTags);
    add("MergeSubCategories.dbf", TableKind::Update, subCategoryFields, subCategoryTags);
    add("MergeMasterLetters.dbf", TableKind::Update, letterFields, letterTags);

    // Older accounts layouts, each with the tags it had.
    add("PreV2_Accounts.dbf", TableKind::OldLayout, accountFields(false, false),
        tags({"ACTNUMBER", "ACTNAME", "DISCGDATE", "POLICY1CAR", "TOTALCHGS"}));
    // PreV5 has the follow-up fields but neither the denial fields nor their tags.
    add("PreV5_Accounts.dbf", TableKind::OldLayout, accountFields(true, false),
        tags({"ACTNUMBER", "ACTNAME", "FUDATE", "DISCGDATE", "POLICY1CAR", "TOTALCHGS", "STATTYPE", "USER"}));
    return t;
}

// The suffix test ignores case: "Users.DBF" gives "Users", and "Users" comes back unchanged.
QString withoutDbf(const QString &name)
{
    return name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

} // namespace

QString TableLayout::baseName() const
{
    return withoutDbf(fileName);
}

bool TableLayout::hasMemo() const
{
    // True as soon as one memo field is found: Carriers.dbf has one, users.dbf none.
    for (const dbf::FieldDef &f : fields)
        if (f.type == dbf::FieldType::Memo)
            return true;
    return false;
}

// Case-insensitive; returns the first match as a pointer into this layout, or nullptr when no
// field has the name.
const dbf::FieldDef *TableLayout::field(const QString &name) const
{
    for (const dbf::FieldDef &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QStringList TableLayout::fieldNames() const
{
    QStringList names;
    for (const dbf::FieldDef &f : fields)
        names << f.name;
    return names;
}

TableCatalogue::TableCatalogue()
    : mTables(buildTables())
{
}

const TableCatalogue &TableCatalogue::instance()
{
    // A function-local static, so it is built on the first call and then shared; its
    // initialisation is thread-safe under C++11.
    static const TableCatalogue catalogue;
    return catalogue;
}

QList<const TableLayout *> TableCatalogue::tablesOfKind(TableKind kind) const
{
    // The pointers refer into the catalogue's own list and come in catalogue order.
    QList<const TableLayout *> out;
    for (const TableLayout &t : mTables)
        if (t.kind == kind)
            out << &t;
    return out;
}

const TableLayout *TableCatalogue::find(const QString &tableName) const
{
    // Exact base names are tried first, so "AccountGroups_Notes" and "PreV2_Accounts" are found
    // here and never reach the suffix test.
    const QString base = withoutDbf(tableName);
    for (const TableLayout &t : mTables)
        if (t.baseName().compare(base, Qt::CaseInsensitive) == 0)
            return &t;
    // A group's table: a name of letters followed by one of the four suffixes.
    for (GroupTable g : groupTables()) {
        const QString suffix = groupSuffix(g);
        // The name must be longer than the suffix, so a bare "_Notes" leaves an empty group and is
        // refused. "Cardio_Notes" gives group "Cardio" and the Notes template, while "Ward2_Notes"
        // fails on the digit and yields nullptr.
        if (base.size() > suffix.size() && base.endsWith(suffix, Qt::CaseInsensitive)) {
            const QString group = base.chopped(suffix.size());
            bool letters = true;
            // Only ASCII letters count; any other character, accented letters included, rejects
            // the name.
            for (QChar c : group)
                letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            if (letters)
                return &groupTemplate(g);
        }
    }
    return nullptr;
}

const TableLayout &TableCatalogue::table(const QString &tableName) const
{
    const TableLayout *t = find(tableName);
    // The exception message carries the name that was asked for.
    if (!t)
        throw std::logic_error("table not in the catalogue: " + tableName.toStdString());
    return *t;
}

const TableLayout &TableCatalogue::groupTemplate(GroupTable table) const
{
    // The dereference relies on every AccountGroups template name being in the list built by
    // buildTables.
    return *find(QStringLiteral("AccountGroups") + groupSuffix(table));
}

QString TableCatalogue::groupSuffix(GroupTable table)
{
    switch (table) {
    case GroupTable::Accounts: return QStringLiteral("_Accounts");
    case GroupTable::Notes: return QStringLiteral("_Notes");
    case GroupTable::Letters: return QStringLiteral("_Letters");
    case GroupTable::Fields: return QStringLiteral("_Fields");
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

QList<GroupTable> TableCatalogue::groupTables()
{
    // No suffix ends with another, so at most one of them can match a name in find, whatever this
    // order.
    return {GroupTable::Accounts, GroupTable::Notes, GroupTable::Fields, GroupTable::Letters};
}

const TableLayout &TableCatalogue::preV2Accounts() const
{
    return table(QStringLiteral("PreV2_Accounts"));
}

const TableLayout &TableCatalogue::preV5Accounts() const
{
    return table(QStringLiteral("PreV5_Accounts"));
}

QStringList TableCatalogue::globalIndexedTables()
{
    // Base names without extension; "Users" still finds users.dbf because lookup ignores case.
    return {"AccountGroups", "Categories", "SubCategories", "MasterLetters",   "Agencies",   "MasterForms",
            "Carriers",      "Menu",       "Users",         "PatientTracking", "DenialTypes"};
}

QStringList TableCatalogue::globalPackOrder()
{
    // Labels.dbf is packed but is not among the indexed tables, in line with labels.dbf having no
    // tags.
    return {"AccountGroups.dbf", "Categories.dbf",  "SubCategories.dbf",   "MasterLetters.dbf",
            "Agencies.dbf",      "MasterForms.dbf", "Carriers.dbf",        "Menu.dbf",
            "Users.dbf",         "Labels.dbf",      "PatientTracking.dbf", "DenialTypes.dbf"};
}

} // namespace qmk
