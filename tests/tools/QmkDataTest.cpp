/*
 * Tests drive the qmkdata executable as a child process through qmkdata(), which feeds standard
 * input and collects the exit code and both outputs. The MadeFolder suite runs init once into a
 * shared temporary folder, and its read-only tests compare that folder against expectedTables().
 * expectedTables() derives from the catalogue every file the folder must hold, with its layout,
 * whether it carries tags and which delivered table supplies its rows. The other tests run init in
 * fresh folders to check refusals and failures, or call DataFolderMaker and the tag-repair
 * routines directly.
 */
#include "core/DataFolderMaker.h"
#include "core/AppState.h"
#include "core/DeliveredData.h"
#include "core/TableRoutines.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sodium.h>

#include <memory>

namespace {

using qmk::TableCatalogue;
using qmk::TableKind;
using qmk::TableLayout;

// The mixed-case password lets the tests tell a hash of its upper-case form from a hash of the
// text as typed. The literal 13 passed to crypto_pwhash_str_verify below is its length.
const char *Password = "Secret Pass 1";

// Result of one run. exitCode stays -1 when the process could not start or did not exit normally,
// so a crash never matches an expected 0, 1 or 2.
struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Writes input and then closes the write channel, so the tool's line read sees end of input. With
// empty input that is the "no administrator password" case. Waits up to 60 seconds for the process
// to finish.
RunResult qmkdata(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral(QMKDATA_EXE), args);
    RunResult r;
    if (!p.waitForStarted())
        return r;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // A crash or kill counts as -1 rather than whatever exit code Qt reports for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The delivered content from the source tree, which supplies the expected row counts and memo
// texts.
qmk::DeliveredData delivered()
{
    return qmk::DeliveredData(qmktest::sourcePath("data"));
}

// Gives an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every table the made folder must hold, with the layout it must have and whether it carries tags.
struct Expected
{
    QString file;
    const TableLayout *layout;
    bool indexed;
    QString rowsOf; // the delivered table whose rows it holds
};

// Global tables keep their own file name and are indexed only when the catalogue lists tags for
// them. Template tables are never indexed. Each group template appears once per group: "Working"
// plus groupSuffix(g) plus ".dbf", and likewise for "Resolved". Both copies are indexed and take
// their rows from the template's file name.
QList<Expected> expectedTables()
{
    const TableCatalogue &cat = TableCatalogue::instance();
    QList<Expected> out;
    for (const TableLayout *t : cat.tablesOfKind(TableKind::Global))
        out << Expected{t->fileName, t, !t->tags.isEmpty(), t->fileName};
    for (const TableLayout *t : cat.tablesOfKind(TableKind::Template))
        out << Expected{t->fileName, t, false, t->fileName};
    for (const QString group : {"Working", "Resolved"})
        for (qmk::GroupTable g : TableCatalogue::groupTables()) {
            const TableLayout &t = cat.groupTemplate(g);
            out << Expected{group + TableCatalogue::groupSuffix(g) + ".dbf", &t, true, t.fileName};
        }
    return out;
}

// One folder made by the real executable serves the read-only checks.
class MadeFolder : public ::testing::Test
{
protected:
    // Init runs once for the whole suite with the password as one line on standard input. Its
    // result is not asserted here. SetUp asserts it in every test instead, so each test fails with
    // init's error output.
    static void SetUpTestSuite()
    {
        sFolder = std::make_unique<qmktest::TempFolder>();
        sRun = qmkdata({"init", sFolder->path()}, QByteArray(Password) + "\n");
    }
    static void TearDownTestSuite() { sFolder.reset(); }
    void SetUp() override { ASSERT_EQ(sRun.exitCode, 0) << sRun.err.toStdString(); }
    static QString folder() { return sFolder->path(); }

    // Static inline members shared by every test of the suite; the folder lives until
    // TearDownTestSuite.
    static inline std::unique_ptr<qmktest::TempFolder> sFolder;
    static inline RunResult sRun;
};

// Field definitions must match the catalogue position by position. Indexed tables must carry
// exactly the catalogue's tags. Unindexed ones must have no tags and no .mdx file under the
// layout's base name. Record counts must equal the delivered rows.
TEST_F(MadeFolder, EveryTableOpensWithTheCatalogueLayoutRowsAndTags)
{
    const qmk::DeliveredData data = delivered();
    for (const Expected &e : expectedTables()) {
        SCOPED_TRACE(e.file.toStdString());
        dbf::Table table;
        ASSERT_NO_THROW(table.open(folder() + e.file));
        const QList<dbf::FieldDef> fields = table.fields();
        ASSERT_EQ(fields.size(), e.layout->fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const dbf::FieldDef &want = e.layout->fields[i];
            EXPECT_EQ(fields[i].name, want.name);
            EXPECT_EQ(fields[i].type, want.type) << want.name.toStdString();
            EXPECT_EQ(fields[i].length, want.length) << want.name.toStdString();
            EXPECT_EQ(fields[i].decimals, want.decimals) << want.name.toStdString();
        }
        const QList<dbf::TagDef> tags = table.tags();
        if (e.indexed) {
            ASSERT_EQ(tags.size(), e.layout->tags.size());
            for (int i = 0; i < tags.size(); ++i) {
                EXPECT_EQ(tags[i].name, e.layout->tags[i].name);
                EXPECT_EQ(tags[i].expression, e.layout->tags[i].expression);
            }
        } else {
            EXPECT_TRUE(tags.isEmpty());
            EXPECT_FALSE(QFile::exists(folder() + e.layout->baseName() + ".mdx"));
        }
        EXPECT_EQ(table.recordCount(), data.rows(e.rowsOf).size());
    }
}

TEST_F(MadeFolder, DeliveredValuesArriveTyped)
{
    dbf::Table groups;
    groups.open(folder() + "AccountGroups.dbf");
    // Ordering by ACTGRPORD makes the first record the group with order 1, whatever the physical
    // record order.
    groups.setCurrentTag("ACTGRPORD");
    groups.first();
    EXPECT_EQ(groups.text("ACTGRPNAME"), "Working");
    EXPECT_EQ(groups.integer("ACTGRPORD"), 1);
    EXPECT_TRUE(groups.boolean("DEFPROVIDE"));
    EXPECT_TRUE(groups.boolean("DEFLETTER"));
    EXPECT_FALSE(groups.boolean("ACTGRPDFLT"));
    EXPECT_DOUBLE_EQ(groups.number("MARGINL"), 1.0);
    EXPECT_TRUE(groups.memo("HEADER").startsWith("{\\rtf1"));
    groups.next();
    EXPECT_EQ(groups.text("ACTGRPNAME"), "Resolved");

    dbf::Table accounts;
    accounts.open(folder() + "Working_Accounts.dbf");
    accounts.first();
    EXPECT_EQ(accounts.text("ACTNAME"), "[Default Patient Account]");
    EXPECT_EQ(accounts.integer("STATTYPE"), 1);
    EXPECT_EQ(accounts.integer("DENIALTYPE"), 1);
    EXPECT_FALSE(accounts.boolean("MISCBOOL"));
    // An empty delivered date must read back as a null date.
    EXPECT_TRUE(accounts.date("FUDATE").isNull());
    dbf::Table fields;
    fields.open(folder() + "Resolved_Fields.dbf");
    fields.setCurrentTag("ACTNUMBER");
    // A key taken from Working_Accounts is found through the ACTNUMBER tag of Resolved_Fields.
    EXPECT_TRUE(fields.findKey({accounts.text("ACTNUMBER")}));

    dbf::Table menu;
    menu.open(folder() + "Menu.dbf");
    menu.setCurrentTag("KEY");
    // The KEY tag holds text, so the key is given as the string "14".
    ASSERT_TRUE(menu.findKey({"14"}));
    EXPECT_EQ(menu.text("MENU_DESC"), "Maintain Denial Types");
}

TEST_F(MadeFolder, IndependentReaderFindsTheCatalogueFieldsAndIntactLetters)
{
    // The script reads each .dbf with dbfread, independently of the dbf::Table code. It uses
    // cp1252 with strict decoding, so any byte invalid in that encoding makes the script exit
    // non-zero. The output is JSON holding field definitions, row counts and the memo texts of
    // three tables.
    const char *script = R"PY(
import json, os, sys
from dbfread import DBF
folder = sys.argv[1]
out = {}
for name in sorted(os.listdir(folder)):
    if not name.lower().endswith('.dbf'):
        continue
    t = DBF(os.path.join(folder, name), encoding='cp1252', char_decode_errors='strict')
    rows = list(t)
    entry = {'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields], 'rows': len(rows)}
    memo = {'MasterLetters.dbf': 'LETTER', 'MasterForms.dbf': 'FORM', 'Agencies.dbf': 'INFO'}.get(name)
    if memo:
        entry['memos'] = [r[memo] for r in rows]
    out[name] = entry
print(json.dumps(out))
)PY";
    int exitCode = -1;
    QByteArray errors;
    const QByteArray output = qmktest::runPython(script, {folder()}, &exitCode, &errors);
    ASSERT_EQ(exitCode, 0) << errors.toStdString();
    const QJsonObject tables = QJsonDocument::fromJson(output).object();

    const QList<Expected> expected = expectedTables();
    // Equal counts mean the folder holds no .dbf beyond the expected ones.
    EXPECT_EQ(tables.size(), expected.size());
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.file.toStdString());
        ASSERT_TRUE(tables.contains(e.file));
        const QJsonObject t = tables.value(e.file).toObject();
        const QJsonArray fields = t.value("fields").toArray();
        ASSERT_EQ(fields.size(), e.layout->fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const QJsonArray f = fields[i].toArray();
            const dbf::FieldDef &want = e.layout->fields[i];
            EXPECT_EQ(f[0].toString(), want.name);
            // dbfread reports the field type as a one-character string, so the catalogue's type
            // character is turned into one for comparison.
            EXPECT_EQ(f[1].toString(), QString(QChar(char(want.type))));
            EXPECT_EQ(f[2].toInt(), want.length) << want.name.toStdString();
            EXPECT_EQ(f[3].toInt(), want.decimals) << want.name.toStdString();
        }
    }

    // Rich text comes back byte for byte as delivered.
    const qmk::DeliveredData data = delivered();
    // Memo texts are compared row by row, in record order, with the delivered values.
    const struct
    {
        const char *table;
        const char *field;
    } memos[] = {{"MasterLetters.dbf", "LETTER"}, {"MasterForms.dbf", "FORM"}, {"Agencies.dbf", "INFO"}};
    for (const auto &m : memos) {
        const QJsonArray got = tables.value(m.table).toObject().value("memos").toArray();
        const auto rows = data.rows(m.table);
        ASSERT_EQ(got.size(), rows.size()) << m.table;
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(got[i].toString(), rows[i].value(m.field)) << m.table << " row " << i;
    }
}

TEST_F(MadeFolder, AdministratorPasswordIsStoredOnlyAsAHashOfItsUpperCase)
{
    dbf::Table users;
    users.open(folder() + "Users.dbf"); // any spelling finds users.dbf
    users.setCurrentTag("EMPMSNUM");
    ASSERT_TRUE(users.findKey({"000"}));
    EXPECT_EQ(users.text("EMPNAME"), "Administrator");
    EXPECT_EQ(users.integer("EMPLEVEL"), 10);
    const QByteArray hash = users.text("EMPPASS").toLatin1();
    users.close();

    // The stored hash must verify against the upper-cased password and fail against the password
    // as typed. The password must also not appear in the raw table file or in either output of the
    // init run.
    ASSERT_GE(sodium_init(), 0);
    EXPECT_EQ(crypto_pwhash_str_verify(hash.constData(), "SECRET PASS 1", 13), 0);
    EXPECT_NE(crypto_pwhash_str_verify(hash.constData(), Password, 13), 0);
    const QByteArray raw = readFile(folder() + "users.dbf");
    EXPECT_FALSE(raw.contains(Password));
    // Upper-casing the file's bytes catches the password in any letter case.
    EXPECT_FALSE(raw.toUpper().contains("SECRET PASS 1"));
    EXPECT_FALSE(sRun.out.contains(Password));
    EXPECT_FALSE(sRun.err.contains(Password));
}

TEST_F(MadeFolder, DumpPrintsRowsAndTags)
{
    // With --folder, the bare lower-case name "denialtypes" is enough: the tool adds ".dbf" and
    // resolves the spelling. One output line is expected per delivered row.
    const RunResult rows = qmkdata({"dump", "--folder", folder(), "denialtypes"});
    ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    const QStringList lines = rows.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), delivered().rows("DenialTypes").size());
    EXPECT_EQ(lines.value(0), "1\tNot yet determined");

    // Memos with line breaks and backslashes stay on one line per row.
    const RunResult letters = qmkdata({"dump", folder() + "MASTERLETTERS.DBF"});
    ASSERT_EQ(letters.exitCode, 0) << letters.err.toStdString();
    const QStringList letterLines = letters.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(letterLines.size(), delivered().rows("MasterLetters").size());
    const int columns = TableCatalogue::instance().table("MasterLetters").fields.size();
    for (const QString &line : letterLines) {
        // Exactly columns - 1 tabs per line shows that no raw tab from a memo leaked into the
        // output. The C++ literal is the text {\\rtf1\\ansi, which is the delivered {\rtf1\ansi
        // with each backslash doubled.
        EXPECT_EQ(line.count('\t'), columns - 1);
        EXPECT_TRUE(line.contains("{\\\\rtf1\\\\ansi")) << "backslashes doubled";
        EXPECT_TRUE(line.contains("\\n")) << "line feeds escaped";
    }

    const RunResult tags = qmkdata({"dump", "--tags", folder() + "Working_Notes.dbf"});
    ASSERT_EQ(tags.exitCode, 0) << tags.err.toStdString();
    // One "NAME<TAB>EXPRESSION" line per tag, in the catalogue's order.
    EXPECT_EQ(tags.out, "ACTNUMBER\tACTNUMBER\nDATEDESC\tDTOC(DATE)+NOTEDESC\n");

    // An unknown table gives exit code 1 and an error naming it.
    const RunResult missing = qmkdata({"dump", "--folder", folder(), "NoSuchTable"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("NoSuchTable")) << missing.err.toStdString();
}

QStringList filesIn(const QString &folder)
{
    // Plain files only, sorted by name, so comparisons do not depend on directory order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(QmkDataInit, RefusesAFolderThatHoldsADataFolderAndLeavesItAlone)
{
    // Each of these names, in any letter case, must make init refuse the folder. It exits 1, names
    // the file in its error and leaves the folder holding only that file with its bytes unchanged.
    for (const char *existing :
         {"AccountGroups.dbf", "accountgroups.DBF", "Users.dbf", "working_notes.dbt", "QMKGLOBAL.INI"}) {
        qmktest::TempFolder dir;
        QFile f(dir.file(existing));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        const RunResult r = qmkdata({"init", dir.path()}, "pw\n");
        EXPECT_EQ(r.exitCode, 1) << existing;
        EXPECT_TRUE(r.err.contains(existing)) << r.err.toStdString();
        EXPECT_EQ(filesIn(dir.path()), QStringList{existing});
        EXPECT_EQ(readFile(dir.file(existing)), "keep me");
    }
}

TEST(QmkDataInit, FailuresLeaveNothingBehind)
{
    // A delivery with a fault in one table's rows.
    qmktest::TempFolder badData;
    // Copying "data/." copies the delivered folder's contents into the temporary folder, which the
    // test then spoils.
    ASSERT_TRUE(QProcess::execute("cp", {"-r", qmktest::sourcePath("data") + "/.", badData.path()}) == 0);
    QFile menu(badData.file("tables/Menu.txt"));
    ASSERT_TRUE(menu.open(QIODevice::Append));
    // Appends a Menu record naming a field the table lacks.
    menu.write("\nMENU_KEY: 15\nNO_SUCH_FIELD: 1\n");
    menu.close();

    const struct
    {
        QStringList extraArgs;
        QByteArray input;
        const char *why;
    } cases[] = {
        {{}, "\n", "blank"},
        {{}, "", "no administrator password"},
        {{"--data", badData.path()}, "pw\n", "NO_SUCH_FIELD"},
        {{"--data", badData.path() + "missing"}, "pw\n", "cannot read"},
    };
    for (const auto &c : cases) {
        qmktest::TempFolder dir;
        const RunResult r = qmkdata(QStringList{"init"} + c.extraArgs + QStringList{dir.path()}, c.input);
        EXPECT_EQ(r.exitCode, 1) << c.why;
        EXPECT_TRUE(r.err.contains(c.why)) << r.err.toStdString();
        EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << c.why << ": " << filesIn(dir.path()).join(' ').toStdString();
    }
}

TEST(QmkDataInit, TakesNoPasswordFromTheCommandLine)
{
    qmktest::TempFolder dir;
    // A second positional argument after FOLDER is a usage error, exit 2, reported before any
    // password is read.
    const RunResult r = qmkdata({"init", dir.path(), "secret"}, "pw\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("usage"));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST(QmkDataInit, AnInstalledCopyReadsTheDataOfItsInstallation)
{
    qmktest::TempFolder prefix;
    QProcess install;
    // Installs the build tree into a temporary prefix through cmake --install.
    install.start(QStringLiteral(CMAKE_EXE),
                  {"--install", QStringLiteral(QMK_BINARY_DIR), "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    // A mark only the installed copy of the delivered data carries; the source checkout's data/
    // stays where the build folder points at it.
    const QByteArray mark = "; delivered with this installation\n";
    QFile ini(prefix.file("share/quillmark/data/qmkglobal.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(mark);
    ini.close();
    ASSERT_FALSE(readFile(qmktest::sourcePath("data/qmkglobal.ini")).endsWith(mark));

    qmktest::TempFolder folder;
    QProcess init;
    init.start(prefix.file("bin/qmkdata"), {"init", folder.path()});
    ASSERT_TRUE(init.waitForStarted());
    init.write("pw\n");
    init.closeWriteChannel();
    ASSERT_TRUE(init.waitForFinished(60000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    // The made folder's ini ending with the mark shows that the installed binary read its
    // installation's data and not the source tree's.
    EXPECT_TRUE(readFile(folder.file("qmkglobal.ini")).endsWith(mark));
    EXPECT_TRUE(QFileInfo::exists(folder.file("AccountGroups.dbf")));
}

TEST(DataFolderMaker, FolderWithoutAnyIndexFileGetsEveryTagBack)
{
    qmktest::TempFolder dir;
    // The placeholder hash is never verified here. After the folder is made, every .mdx file is
    // deleted so that each tag must be rebuilt.
    qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(dir.path(), "$argon2id$placeholder");
    for (const QString &mdx : QDir(dir.path()).entryList({"*.mdx"}, QDir::Files))
        ASSERT_TRUE(QFile::remove(dir.file(mdx)));
    // App state is reset before pointing it at the folder and again afterwards, so the data folder
    // setting does not carry into later tests.
    qmk::appState().reset();
    qmk::appState().setDataFolder(dir.path());

    dbf::Table cursor;
    for (const QString &table : TableCatalogue::globalIndexedTables())
        EXPECT_TRUE(qmk::RestoreLostTags(table, cursor)) << table.toStdString();
    EXPECT_TRUE(qmk::RestoreLostTags("InUse", cursor));
    for (const QString group : {"Working", "Resolved"}) {
        dbf::Table accounts, notes, fields, letters;
        qmk::RepairGroupTables(group, accounts, notes, fields, letters);
    }
    qmk::appState().reset();

    // Every indexed table must end up with exactly the catalogue's tags, in order, and with all of
    // its delivered rows.
    for (const Expected &e : expectedTables()) {
        if (!e.indexed)
            continue;
        dbf::Table table;
        ASSERT_NO_THROW(table.open(dir.path() + e.file)) << e.file.toStdString();
        QStringList got, want;
        for (const dbf::TagDef &t : table.tags())
            got << t.name + "=" + t.expression;
        for (const dbf::TagDef &t : e.layout->tags)
            want << t.name + "=" + t.expression;
        EXPECT_EQ(got, want) << e.file.toStdString();
        EXPECT_EQ(table.recordCount(), delivered().rows(e.rowsOf).size()) << e.file.toStdString();
    }
}

TEST(DataFolderMaker, MakesFoldersFromOnePasswordHash)
{
    // One hash, computed once, serves both folders. The targets are nested subfolders that do not
    // exist beforehand. The stored EMPPASS must equal the hash text unchanged, and the hash must
    // verify "ABC", the upper-case form of "abc".
    const QString hash = qmk::DataFolderMaker::hashPassword("abc");
    const qmk::DataFolderMaker maker(qmktest::sourcePath("data"));
    for (int i = 0; i < 2; ++i) {
        qmktest::TempFolder dir;
        ASSERT_NO_THROW(maker.makeWithPasswordHash(dir.path() + "sub/folder", hash));
        dbf::Table users;
        users.open(dir.path() + "sub/folder/users.dbf");
        users.first();
        EXPECT_EQ(users.text("EMPPASS"), hash);
    }
    EXPECT_EQ(crypto_pwhash_str_verify(hash.toLatin1().constData(), "ABC", 3), 0);
    qmktest::TempFolder dir;
    // An empty hash must throw DataFolderError and leave the folder empty.
    EXPECT_THROW(maker.makeWithPasswordHash(dir.path(), ""), qmk::DataFolderError);
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

} // namespace

// An .ADT table goes through the practice-system reader. The fixture's summary line gives 20
// columns and 9 records.
TEST(QmkDataDump, DumpsAPracticeSystemTable)
{
    const RunResult r =
        qmkdata({QStringLiteral("dump"),
                 qmktest::sourcePath(QStringLiteral("tests/platform/practice/fixtures/AbrGru.ADT"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("columns 20, records 9")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("WGK")));
}
