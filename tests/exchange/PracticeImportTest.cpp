/*
 * Tests the import of claims from a practice-system folder into the Working accounts table.
 * PracticeTableFile writes small binary tables in the layout the importer reads, and
 * writePracticeFolder fills a folder with five claims plus the service, case, patient, provider
 * and carrier tables they refer to. The fixture works on a temporary copy of the data folder with
 * today fixed. Tests drive PracticeClaimImport directly through run, or the TFrmImport wizard
 * through its buttons, then read the resulting dbf tables back.
 */
#include "exchange/ImportGroupTables.h"
#include "exchange/ImportSettings.h"
#include "exchange/PracticeClaimImport.h"
#include "exchange/TFrmImport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "ExchangeDataFolder.h"
#include "support/WindowChild.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

using qmktest::child;

// A small practice-system table file: text (4), date (3), double (10), integer (11) and
// auto-increment (15) columns.
class PracticeTableFile
{
public:
    // type is the column type code written into the header and chosen on in row; length is the
    // field's byte width in every record.
    struct Col
    {
        QString name;
        int type;
        int length;
    };
    // The record length starts at 5 for the record prefix and adds each column's width; for the
    // claims table that is 5 + 54 = 59 bytes.
    explicit PracticeTableFile(QList<Col> cols)
        : mCols(std::move(cols))
    {
        for (const Col &c : mCols)
            mRecordLength += c.length;
    }
    // Values match columns by position, and a list shorter than the columns leaves the rest null.
    // Returns itself so rows and save can be chained.
    PracticeTableFile &row(const QVariantList &values)
    {
        QByteArray rec(mRecordLength, '\0');
        // Byte 0 is set to 0x04 and bytes 1 to 4 stay zero; fields start at offset 5, the same
        // first offset save writes into the column descriptors.
        rec[0] = 0x04;
        int at = 5;
        for (int i = 0; i < mCols.size(); ++i) {
            const QVariant v = i < values.size() ? values[i] : QVariant();
            char *p = rec.data() + at;
            switch (mCols[i].type) {
            // A date is stored as its Julian day number, and a null date as 0.
            case 3: put32(p, v.isNull() ? 0 : quint32(v.toDate().toJulianDay())); break;
            case 10: {
                const double d = v.toDouble();
                // The double is copied in host byte order, unlike the integers, which put32 writes
                // little-endian.
                std::memcpy(p, &d, 8);
                break;
            }
            // A null integer becomes INT_MIN, so it is kept apart from a stored 0.
            case 11: put32(p, v.isNull() ? quint32(INT_MIN) : quint32(qint32(v.toInt()))); break;
            case 15: put32(p, quint32(v.toInt())); break;
            default: {
                // Text is space-padded to the column width, converted to Latin-1 and cut at that
                // width.
                std::memset(p, ' ', size_t(mCols[i].length));
                const QByteArray t = v.toString().toLatin1().left(mCols[i].length);
                std::memcpy(p, t.constData(), size_t(t.size()));
            }
            }
            at += mCols[i].length;
        }
        mRecords += rec;
        ++mCount;
        return *this;
    }
    void save(const QString &path) const
    {
        // The header is 400 bytes plus a 200-byte descriptor per column, and records follow back
        // to back; the 11-column claims table gets a 2600-byte header.
        QByteArray out(400 + 200 * int(mCols.size()), '\0');
        std::memcpy(out.data(), "Advantage Table", 15);
        // Record count at 24, header size (where records start) at 32 and record length at 36, all
        // little-endian.
        put32(out.data() + 24, quint32(mCount));
        put32(out.data() + 32, quint32(out.size()));
        put32(out.data() + 36, quint32(mRecordLength));
        int offset = 5;
        for (int i = 0; i < mCols.size(); ++i) {
            char *d = out.data() + 400 + 200 * i;
            const QByteArray name = mCols[i].name.toLatin1();
            std::memcpy(d, name.constData(), size_t(name.size()));
            // Each descriptor holds the name at 0 and 16-bit type, field offset and length at 129,
            // 131 and 135.
            put16(d + 129, quint32(mCols[i].type));
            put16(d + 131, quint32(offset));
            put16(d + 135, quint32(mCols[i].length));
            offset += mCols[i].length;
        }
        QFile f(path);
        // A failed ASSERT here only leaves save; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(out + mRecords);
    }

private:
    // Writes the low 16 bits little-endian; put32 is two of these, low half first.
    static void put16(char *p, quint32 v)
    {
        p[0] = char(v & 0xFF);
        p[1] = char((v >> 8) & 0xFF);
    }
    static void put32(char *p, quint32 v)
    {
        put16(p, v & 0xFFFF);
        put16(p + 2, v >> 16);
    }
    QList<Col> mCols;
    int mRecordLength = 5;
    QByteArray mRecords;
    int mCount = 0;
};

// The practice data of the tests: claims 1 to 5 of four patients.
void writePracticeFolder(const QString &dir)
{
    using C = PracticeTableFile::Col;
    // Claims 1, 3, 4 and 5 have status 3 or 4, claim 2 has status 2, and MISS1 of claim 4 has no
    // patient row, so the tests expect accounts for claims 1, 3 and 5 only.
    PracticeTableFile claims({C{"Claim Number", 15, 4}, C{"Chart Number", 4, 8}, C{"Case Number", 11, 4},
                              C{"Claim Status 1", 4, 1}, C{"Insurance Carrier 1", 4, 5},
                              C{"Insurance Carrier 2", 4, 5}, C{"Insurance Carrier 3", 4, 5},
                              C{"Diagnosis Code 1", 4, 10}, C{"Initial Billing Date 1", 3, 4},
                              C{"Initial Billing Date 2", 3, 4}, C{"Initial Billing Date 3", 3, 4}});
    // Stored out of number order: the import walks them by number.
    claims.row({3, "NOTX1", 1, "4", "ACME", "ZZZ", "", "R51", QVariant(), QVariant(), QVariant()})
        .row({1, "SMI01", 1, "3", "ACME", "", "", "J45", QDate(2026, 2, 1), QVariant(), QVariant()})
        .row({2, "SMI01", 1, "2", "BLUE", "", "", "", QVariant(), QVariant(), QVariant()})
        .row({4, "MISS1", 1, "3", "BLUE", "", "", "", QVariant(), QVariant(), QVariant()})
        .row({5, "SMI01", 2, "3", "BLUE", "", "", "", QVariant(), QVariant(), QVariant()})
        .save(dir + "/MWCLA.ADT");
    // Claim 1 has three SMI01 services totalling 150.25 plus one under chart OTHER that the tests
    // expect left out; entry numbers are out of row order.
    PracticeTableFile trn({C{"Claim Number", 11, 4}, C{"Chart Number", 4, 8}, C{"Amount", 10, 8},
                           C{"Procedure Code", 4, 10}, C{"Date From", 3, 4}, C{"Date To", 3, 4},
                           C{"Entry Number", 11, 4}});
    trn.row({1, "SMI01", 50.25, "99214", QDate(2026, 3, 3), QDate(2026, 3, 3), 3})
        .row({1, "SMI01", 100.0, "99213", QDate(2026, 3, 1), QDate(2026, 3, 5), 1})
        .row({1, "SMI01", 0.0, "COMMENT", QDate(2026, 3, 2), QDate(2026, 3, 2), 2})
        .row({1, "OTHER", 999.0, "X", QDate(2026, 3, 4), QDate(2026, 3, 4), 4})
        .row({5, "SMI01", 20.0, "99212", QDate(2026, 4, 1), QDate(2026, 4, 1), 5})
        .save(dir + "/mwtrn.adt");
    // SMI01's case names PAR01, a patient, as insured; NOTX1's names NOBODY, who has no patient
    // row.
    PracticeTableFile cas({C{"Chart Number", 4, 8}, C{"Case Number", 11, 4}, C{"Insured #1", 4, 8},
                           C{"Policy Number #1", 4, 20}, C{"Policy Number #2", 4, 20},
                           C{"Policy Number #3", 4, 20}});
    cas.row({"SMI01", 1, "PAR01", "POL-1", "POL-2", ""})
        .row({"NOTX1", 1, "NOBODY", "N-1", "", ""})
        .save(dir + "/MWCAS.ADT");
    PracticeTableFile pat({C{"Chart Number", 4, 8}, C{"Last Name", 4, 20}, C{"First Name", 4, 15},
                           C{"Middle Initial", 4, 1}, C{"Street 1", 4, 30}, C{"Street 2", 4, 30}, C{"City", 4, 20},
                           C{"State", 4, 2}, C{"Zip Code", 4, 10}, C{"Phone 1", 4, 13},
                           C{"Assigned Provider", 4, 5}});
    // NOTX1's second street is only blanks and its provider DR9 has no provider row.
    pat.row({"SMI01", "Smith", "John", "Q", "1 Main St", "Apt 2", "Austin", "TX", "78701", "512-555-0100", "DR1"})
        .row({"NOTX1", "Notx", "Nora", "", "9 Elm", "  ", "Austin", "TX", "78701", "", "DR9"})
        .row({"PAR01", "Parent", "Paula", "R", "", "", "", "", "", "", ""})
        .save(dir + "/MWPAT.ADT");
    PracticeTableFile phy(
        {C{"Code", 4, 5}, C{"Last Name", 4, 20}, C{"First Name", 4, 15}, C{"Middle Initial", 4, 1}});
    phy.row({"DR1", "House", "Greg", "M"}).save(dir + "/MWPHY.ADT");
    PracticeTableFile ins({C{"Code", 4, 5}, C{"Name", 4, 45}, C{"Street 1", 4, 30}, C{"Street 2", 4, 30},
                           C{"City", 4, 20}, C{"State", 4, 2}, C{"Zip Code", 4, 10}, C{"Phone", 4, 13},
                           C{"Fax", 4, 13}, C{"Contact", 4, 20}});
    // Only ACME and BLUE are defined; claim 3 also names ZZZ.
    ins.row({"ACME", "Acme Health", "PO Box 1", "", "Dallas", "TX", "75201", "800-1", "800-2", "Pat"})
        .row({"BLUE", "Blue Plan", "2 Oak", "Floor 3", "Waco", "TX", "76701", "", "", ""})
        .save(dir + "/MWINS.ADT");
}

// Each test gets a copied data folder, an emptied Working_Accounts.dbf and a fresh practice folder
// under it.
class PracticeImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder.path()));
        // Today is fixed at 2026-06-01, the date the tests expect in FUDATE and PLACEDATE.
        qmk::Clock::setToday(QDate(2026, 6, 1));
        qmktest::deleteAllRows(folder.file("Working_Accounts.dbf"));
        ASSERT_TRUE(QDir().mkpath(practice));
        writePracticeFolder(practice);
    }
    void TearDown() override
    {
        // Tables are closed before the clock is reset, so nothing still open outlives the fixed
        // date.
        tables.close();
        qmk::SharedTables::instance().closeAll();
        qmk::Clock::reset();
    }

    // Imports from the given start number and returns the last claim number the import reported.
    // The group tables are closed afterwards so the test can reopen Working_Accounts.dbf directly.
    int run(const QString &start, std::function<bool()> cancelled = {})
    {
        exchange::PracticeClaimImport import;
        QString failed;
        EXPECT_TRUE(import.openTables(practice, &failed)) << failed.toStdString();
        EXPECT_TRUE(tables.OpenGroupTables("Working"));
        int last = -1;
        exchange::PracticeClaimImport::Hooks hooks;
        hooks.cancelled = std::move(cancelled);
        import.ImportPracticeClaims(tables, start, last, hooks);
        tables.close();
        return last;
    }
    QStringList accountNumbers() { return qmktest::accountNumbersInOrder(folder.file("Working_Accounts.dbf")); }
    // One pipe-joined line per Carriers.dbf record, so whole records can be compared as strings.
    QStringList carriers()
    {
        dbf::Table t;
        t.open(folder.file("Carriers.dbf"));
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("CARRIER") + "|" + t.text("NAME") + "|" + t.memo("ADDRESS") + "|" + t.text("PHONE") + "|"
                    + t.text("FAX") + "|" + t.text("MISC5");
        return out;
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    // Depends on folder being declared, and so built, before it.
    QString practice = folder.file("practice");
    ui::ScriptedDialogs dialogs;
    exchange::ImportGroupTables tables;
};

TEST_F(PracticeImportTest, FolderChecks)
{
    // An empty result means every needed table is present.
    EXPECT_EQ(exchange::PracticeClaimImport::checkFolder(practice), "");
    EXPECT_EQ(exchange::PracticeClaimImport::checkFolder(folder.file("nowhere")),
              "Invalid folder - " + folder.file("nowhere"));
    EXPECT_EQ(exchange::PracticeClaimImport::checkFolder(""), "Invalid folder - ");
    QFile::remove(practice + "/MWCAS.ADT");
    QFile::remove(practice + "/MWPHY.ADT");
    // A trailing slash on the folder is not doubled in the message, and only MWCAS.ADT is named
    // though MWPHY.ADT is gone too.
    EXPECT_EQ(exchange::PracticeClaimImport::checkFolder(practice + "/"),
              "A Medisoft data file is missing - " + practice + "/MWCAS.ADT");
}

TEST_F(PracticeImportTest, DeniedClaimsBecomeAccounts)
{
    // Starting at 0 covers every claim, and 5 is the highest claim number.
    EXPECT_EQ(run("0"), 5);
    // Claim 2 is in another status, claim 4's patient is missing.
    EXPECT_EQ(accountNumbers(), QStringList({"NOTX1:3", "SMI01:1", "SMI01:5"}));

    dbf::Table t;
    t.open(folder.file("Working_Accounts.dbf"));
    t.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(t.findKey({"SMI01:1"}));
    EXPECT_EQ(t.text("ACTNAME"), "Smith, John Q");
    EXPECT_EQ(t.text("PATNAME"), "Smith, John Q");
    EXPECT_EQ(t.memo("PATADDRESS"), "1 Main St\r\nApt 2\r\nAustin, TX  78701");
    EXPECT_EQ(t.text("PATPHONE"), "512-555-0100");
    // 100 + 50.25 + 0 from claim 1's SMI01 services; the 999 service under chart OTHER is not
    // counted.
    EXPECT_DOUBLE_EQ(t.number("TOTALCHGS"), 150.25);
    EXPECT_EQ(t.date("ADMITDATE"), QDate(2026, 3, 1));
    EXPECT_EQ(t.date("DISCGDATE"), QDate(2026, 3, 5));
    // The codes appear in entry order, 1 then 3, and the zero-amount COMMENT entry is not listed.
    EXPECT_EQ(t.text("PROCCODE"), "99213,99214");
    EXPECT_EQ(t.text("RESPPARTY"), "Paula R Parent");
    EXPECT_EQ(t.text("DISCGDIAG"), "J45");
    EXPECT_EQ(t.text("ATTENDPHY"), "House, Greg M");
    EXPECT_EQ(t.text("POLICY1"), "POL-1");
    EXPECT_EQ(t.text("POLICY2"), "POL-2");
    EXPECT_EQ(t.text("POLICY1CAR"), "ACME");
    EXPECT_EQ(t.text("POLICY2CAR"), "");
    EXPECT_EQ(t.date("POLICY1DAT"), QDate(2026, 2, 1));
    // A billing date the claim does not have stays empty.
    EXPECT_TRUE(t.isNull("POLICY2DAT"));
    EXPECT_EQ(t.date("FUDATE"), QDate(2026, 6, 1));
    EXPECT_EQ(t.date("PLACEDATE"), QDate(2026, 6, 1));
    EXPECT_EQ(t.text("USER"), "000");
    EXPECT_EQ(t.integer("STATTYPE"), 1);
    EXPECT_EQ(t.integer("PRIORITY"), 1);
    EXPECT_EQ(t.integer("DENIALTYPE"), 1);
    EXPECT_FALSE(t.boolean("EXPORTED"));

    ASSERT_TRUE(t.findKey({"NOTX1:3"}));
    EXPECT_DOUBLE_EQ(t.number("TOTALCHGS"), 0);
    EXPECT_EQ(t.text("PROCCODE"), "");
    // No services: no dates, not 12/30/1899.
    EXPECT_TRUE(t.isNull("ADMITDATE"));
    EXPECT_TRUE(t.isNull("DISCGDATE"));
    // The blank second street produces no line.
    EXPECT_EQ(t.memo("PATADDRESS"), "9 Elm\r\nAustin, TX  78701");
    // A code that matches no patient or provider is copied as it stands.
    EXPECT_EQ(t.text("RESPPARTY"), "NOBODY");
    EXPECT_EQ(t.text("ATTENDPHY"), "DR9");
    EXPECT_EQ(t.text("POLICY2CAR"), "ZZZ");

    // Carriers the practice system knows are added once; unknown codes add nothing.
    const QStringList added = carriers().filter(QRegularExpression("^(ACME|BLUE|ZZZ)\\|"));
    EXPECT_EQ(added,
              QStringList({"ACME|Acme Health|PO Box 1\r\nDallas, TX  75201|800-1|800-2|Pat",
                           "BLUE|Blue Plan|2 Oak\r\nFloor 3\r\nWaco, TX  76701|||"}));

    // A second run over the same claims adds nothing.
    const int before = int(carriers().size());
    // The second pass starts at 1 and still finds claims 1, 3 and 5, yet duplicates neither
    // accounts nor carriers.
    EXPECT_EQ(run("1"), 5);
    EXPECT_EQ(accountNumbers().size(), 3);
    EXPECT_EQ(carriers().size(), before);
}

TEST_F(PracticeImportTest, StartNumberAndCancel)
{
    // Text that is not a number starts from the beginning, "$4.00" is read as 4, and a start past
    // claim 5 imports nothing and reports one less than the start, 249.
    const struct
    {
        const char *start;
        int last;
        int accounts;
    } cases[] = {
        {"", 5, 3}, {"abc", 5, 3}, {"3", 5, 2}, {"$4.00", 5, 1}, {"250", 249, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        {
            dbf::Table t;
            t.open(folder.file("Working_Accounts.dbf"));
            // first() is called again after each delete, so the loop only ends once the table is
            // empty.
            for (t.first(); !t.eof(); t.first())
                t.deleteRecord();
        }
        EXPECT_EQ(run(c.start), c.last);
        EXPECT_EQ(accountNumbers().size(), c.accounts);
    }

    {
        dbf::Table t;
        t.open(folder.file("Working_Accounts.dbf"));
        for (t.first(); !t.eof(); t.first())
            t.deleteRecord();
    }
    int polls = 0;
    // The first poll answers false and every later one true, so only claim 1 is imported and 1 is
    // reported as the last claim.
    EXPECT_EQ(run("0", [&] { return ++polls > 1; }), 1);
    EXPECT_EQ(accountNumbers(), QStringList({"SMI01:1"}));
}

TEST_F(PracticeImportTest, DamagedTableIsNamed)
{
    QFile f(practice + "/MWPAT.ADT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the patient table with text that has no valid header.
    f.write("not a table");
    f.close();
    exchange::PracticeClaimImport import;
    QString failed;
    EXPECT_FALSE(import.openTables(practice, &failed));
    // Only the file name is reported, not the folder.
    EXPECT_EQ(failed, "MWPAT.ADT");
}

TEST_F(PracticeImportTest, WizardImportsFromTheFolderAndRemembersTheLastClaim)
{
    // The wizard needs the shared AccountGroups table open.
    ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblAccountGroups, "AccountGroups.dbf"));
    const QString set = folder.file("Claims.SET");
    {
        QFile f(set);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Fields]\nField1=Account Number,0,0\n");
    }
    exchange::ImportSettings s;
    s.ConfigSet = set;
    s.ImportType = false;
    s.MedisoftFolder = practice;
    // The wizard is expected to offer this stored number as the start, so claims 2 to 5 are
    // imported, of which 3 and 5 become accounts.
    s.LastClaimNumber = 2;
    s.write();

    exchange::TFrmImport w;
    w.show();
    EXPECT_TRUE(child<QRadioButton>(w, "RdBtnMedisoft")->isChecked());
    EXPECT_EQ(child<QLineEdit>(w, "EdStartClaimNumber")->text(), "2");
    // Clicks Next at most five times until the button turns into Finish, so the loop cannot run
    // forever.
    for (int i = 0; i < 5 && child<QPushButton>(w, "BtnNext")->text() != "&Finish"; ++i)
        child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(child<QLineEdit>(w, "ImportFile")->text(), practice);
    // Finish runs the import.
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(accountNumbers(), QStringList({"NOTX1:3", "SMI01:5"}));
    EXPECT_EQ(child<QPushButton>(w, "BtnCancel")->text(), "&Close");
    const ini::IniFile cfg(folder.file("QMKImport.CFG"));
    // After the run the settings hold 5, the last claim number, as the next start.
    EXPECT_EQ(cfg.readInteger("Settings", "LastClaimNumber", -1), 5);
    EXPECT_EQ(cfg.readString("Settings", "MedisoftFolder"), practice);
    EXPECT_EQ(cfg.readString("Settings", "ImportType"), "0");
}

TEST_F(PracticeImportTest, WizardWarnsAndClosesOnAMissingFolderOrTable)
{
    ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblAccountGroups, "AccountGroups.dbf"));
    const QString set = folder.file("Claims.SET");
    {
        QFile f(set);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Fields]\nField1=Account Number,0,0\n");
    }
    // The file is removed under its lowercase name, yet the expected message spells it in
    // uppercase.
    ASSERT_TRUE(QFile::remove(practice + "/mwtrn.adt"));
    // A table cut short, and one whose records are scrambled as an encrypted table's are: the
    // reader's reason goes on the line after the program's.
    const QString cut = folder.file("cut");
    const QString scrambled = folder.file("scrambled");
    for (const QString &dir : {cut, scrambled}) {
        ASSERT_TRUE(QDir().mkpath(dir));
        writePracticeFolder(dir);
    }
    {
        QFile f(cut + "/MWPAT.ADT");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The patient table has 3 records of 159 bytes after its 2600-byte header; cutting 10
        // bytes leaves 467 record bytes, fewer than the header's count needs.
        ASSERT_TRUE(f.resize(f.size() - 10));
    }
    {
        QFile f(scrambled + "/MWPAT.ADT");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Bytes from 2600, the end of the 11-column patient header, are overwritten with a pattern
        // derived from their position; the header itself stays intact.
        for (qsizetype i = 400 + 200 * 11; i < bytes.size(); ++i)
            bytes[i] = char((i * 131 + 7) & 0xFF);
        ASSERT_TRUE(f.seek(0));
        f.write(bytes);
    }
    const struct
    {
        QString folder;
        QString message;
        QString reason; // the second line, when the reader gave one
    } cases[] = {
        {folder.file("gone"), "Invalid folder - " + folder.file("gone"), ""},
        {practice, "A Medisoft data file is missing - " + practice + "/MWTRN.ADT", ""},
        {cut, "Unable to open Medisoft MWPAT.ADT file.", cut + "/MWPAT.ADT: the header counts 3 records"},
        {scrambled, "Unable to open Medisoft MWPAT.ADT file.", scrambled + "/MWPAT.ADT: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        exchange::ImportSettings s;
        s.ConfigSet = set;
        s.ImportType = false;
        s.MedisoftFolder = c.folder;
        s.write();
        dialogs.clear();
        qmk::appState().TableOpenFailed = false;
        exchange::TFrmImport w;
        // A zero-delay timer runs once exec has started its event loop, so the buttons are clicked
        // while the modal wizard is open.
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < 5 && child<QPushButton>(w, "BtnNext")->text() != "&Finish"; ++i)
                child<QPushButton>(w, "BtnNext")->click();
            child<QPushButton>(w, "BtnNext")->click();
        });
        // A failed check is expected to end the wizard as rejected instead of importing.
        EXPECT_EQ(w.exec(), QDialog::Rejected);
        const QStringList texts = dialogs.messageTexts();
        // Exactly one message box is shown; the lines below check its text.
        ASSERT_EQ(texts.size(), 1);
        const QStringList lines = texts.first().split('\n');
        EXPECT_EQ(lines.first(), c.message);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(lines.size(), 1);
        } else {
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines[1].startsWith(c.reason)) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].contains(c.folder == cut ? "truncated or damaged" : "encrypted or damaged"))
                << lines[1].toStdString();
        }
        // Each failure also sets the application's table-open flag, which is cleared before every
        // case.
        EXPECT_TRUE(qmk::appState().TableOpenFailed);
        EXPECT_TRUE(accountNumbers().isEmpty());
    }
}

} // namespace
