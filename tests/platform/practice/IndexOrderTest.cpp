/*
 * Checks index order and key searches of Table against a practice folder written with AdtWriter.
 * SetUp saves the tables under mixed-case file names, and each test opens them by a name in
 * another case. A test then picks a named index with setIndex or defines one with defineIndex. It
 * moves with first, last, next, findKey and findNearest and reads fields of the current row. The
 * rows are chosen so that deleted records, empty dates, missing keys and equal keys each decide an
 * outcome.
 */
#include "AdtWriter.h"

#include "platform/practice/Practice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using practice::PracticeError;
using practice::Table;

namespace {

// A small practice folder with the six tables the claims import reads, their file names in
// mixed case, rows deliberately out of key order.
class PracticeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Claims carry the numbers 5, 2, 9, 7 (deleted) and 3 in record order. Each row gives
        // fewer values than there are columns, so the trailing billing dates are written empty.
        AdtWriter claims({{"Claim Number", 15, 4},
                          {"Chart Number", 4, 8},
                          {"Case Number", 11, 4},
                          {"Claim Status 1", 4, 1},
                          {"Insurance Carrier 1", 4, 5},
                          {"Insurance Carrier 2", 4, 5},
                          {"Insurance Carrier 3", 4, 5},
                          {"Diagnosis Code 1", 4, 10},
                          {"Initial Billing Date 1", 3, 4},
                          {"Initial Billing Date 2", 3, 4},
                          {"Initial Billing Date 3", 3, 4}});
        claims.addRow({5, "SMITH000", 12, "3", "BC01", "", "", "J45.909", QDate(2024, 3, 10)});
        claims.addRow({2, "JONES000", 3, "2", "AET", "", "", "I10"});
        claims.addRow({9, "SMITH000", 14, "4", "BC01", "MED", "", "E11.9"});
        // Deleted: claim 7 must not appear in any walk, nor be found by key.
        claims.addRow({7, "BROWN000", 1, "3", "", "", "", ""}, true);
        claims.addRow({3, "NOBODY00", 1, "3", "", "", "", ""});
        claims.save(folder.file("mwcla.adt"));

        AdtWriter trans({{"Entry Number", 15, 4},
                         {"Claim Number", 11, 4},
                         {"Chart Number", 4, 8},
                         {"Amount", 10, 8},
                         {"Procedure Code", 4, 10},
                         {"Date From", 3, 4},
                         {"Date To", 3, 4}});
        // Claim 5 has entries 2, 3, 4, 6 (deleted) and 7. The live amounts 100.5 + 0 + 75.25 + 1
        // sum to the 176.75 expected below.
        trans.addRow({1, 9, "SMITH000", 80.0, "99213", QDate(2024, 4, 2), QDate(2024, 4, 2)});
        trans.addRow({2, 5, "SMITH000", 100.5, "99213", QDate(2024, 3, 3), QDate(2024, 3, 3)});
        trans.addRow({3, 5, "SMITH000", 0.0, "COMMENT", QDate(2024, 3, 1), QDate(2024, 3, 5)});
        trans.addRow({4, 5, "SMITH000", 75.25, "99214", QDate(2024, 3, 1), QDate(2024, 3, 2)});
        trans.addRow({5, 2, "JONES000", 10.0, "99211", QDate(2024, 1, 9), QDate(2024, 1, 9)});
        trans.addRow({6, 5, "SMITH000", 999.0, "99215", QDate(2024, 3, 2), QDate(2024, 3, 2)}, true);
        // Both dates are null and written as zero, which the claim index sorts before any real
        // date.
        trans.addRow({7, 5, "SMITH000", 1.0, "99212", QVariant(), QVariant()});
        trans.save(folder.file("MwTrn.ADT"));

        AdtWriter cases({{"Chart Number", 4, 8},
                         {"Case Number", 11, 4},
                         {"Insured #1", 4, 8},
                         {"Policy Number #1", 4, 20},
                         {"Policy Number #2", 4, 20},
                         {"Policy Number #3", 4, 20}});
        // SMITH000 has cases 14 and 12 in that record order, so a search on the chart alone shows
        // whether the index sorts by case number.
        cases.addRow({"SMITH000", 14, "SMITH001", "P-14"});
        cases.addRow({"JONES000", 3, "JONES000", "J-3"});
        cases.addRow({"SMITH000", 12, "SMITH000", "P-12", "Q-12"});
        cases.save(folder.file("MWCAS.ADT"));

        AdtWriter patients({{"Chart Number", 4, 8},
                            {"Last Name", 4, 20},
                            {"First Name", 4, 15},
                            {"Middle Initial", 4, 1},
                            {"Street 1", 4, 30},
                            {"Street 2", 4, 30},
                            {"City", 4, 20},
                            {"State", 4, 2},
                            {"Zip Code", 4, 10},
                            {"Phone 1", 4, 13},
                            {"Assigned Provider", 4, 5}});
        patients.addRow(
            {"SMITH000", "Smith", "Anna", "B", "1 Main St", "", "Austin", "TX", "78701", "(512)555-0100", "DR1"});
        patients.addRow(
            {"JONES000", "Jones", "Carl", "", "2 Elm St", "Apt 4", "Austin", "TX", "78702", "", "DR9"});
        // Only four values are given, so the address columns of SMITH001 stay empty; the city
        // index test relies on this.
        patients.addRow({"SMITH001", "Smith", "Bert", "C"});
        patients.save(folder.file("MWPAT.adt"));

        AdtWriter providers(
            {{"Code", 4, 5}, {"Last Name", 4, 20}, {"First Name", 4, 15}, {"Middle Initial", 4, 1}});
        // DR2 comes before DR1, and DR9, named by a patient, is absent, so the search for it
        // misses.
        providers.addRow({"DR2", "Wu", "Li", ""});
        providers.addRow({"DR1", "Kahn", "Ada", "M"});
        providers.save(folder.file("MWPHY.ADT"));

        AdtWriter carriers({{"Code", 4, 5},
                            {"Name", 4, 45},
                            {"Street 1", 4, 30},
                            {"Street 2", 4, 30},
                            {"City", 4, 20},
                            {"State", 4, 2},
                            {"Zip Code", 4, 10},
                            {"Phone", 4, 13},
                            {"Fax", 4, 13},
                            {"Contact", 4, 20}});
        // Carriers are written out of code order, so the PRIMARY walk has to sort them.
        carriers.addRow({"MED", "Medicare"});
        carriers.addRow({"BC01", "Blue Shield", "PO Box 1"});
        carriers.addRow({"AET", "Aetna"});
        carriers.save(folder.file("MWINS.ADT"));
    }

    // The name may differ in case and extension from the file on disk, as the tests' calls show.
    Table open(const char *name) { return Table::open(folder.path(), name); }

    // Reads the integer field of each row from the current row to the end. Since it starts where
    // the table stands, after findNearest it returns the rest of the order from the match.
    static QList<qint64> walk(Table &t, const char *field)
    {
        QList<qint64> out;
        for (; !t.eof(); t.next())
            out << t.asInteger(field);
        return out;
    }

    qmktest::TempFolder folder;
};

} // namespace

TEST_F(PracticeFolder, ClaimsWalkInClaimNumberOrderFromTheNearestStart)
{
    Table claims = open("MWCLA.ADT");
    // With no index set, the walk follows record order and skips the deleted claim 7.
    EXPECT_EQ(walk(claims, "Claim Number"), QList<qint64>({5, 2, 9, 3})); // record order
    claims.setIndex("primary");
    EXPECT_EQ(claims.index(), "primary");
    // Under the index, last lands on the highest key rather than the last record.
    claims.last();
    EXPECT_EQ(claims.asInteger("Claim Number"), 9); // the highest claim number
    claims.first();
    EXPECT_EQ(walk(claims, "Claim Number"), QList<qint64>({2, 3, 5, 9}));

    // findNearest lands on the first live key not below start: 0 and 1 land on 2, 4 lands on 5,
    // and 7 skips the deleted claim to reach 9. Start 10 is above every key, so the search returns
    // false and the walk is empty.
    const struct
    {
        qint64 start;
        bool found;
        QList<qint64> rest;
    } starts[] = {
        {0, true, {2, 3, 5, 9}}, {1, true, {2, 3, 5, 9}}, {3, true, {3, 5, 9}},
        {4, true, {5, 9}},       {7, true, {9}},          {10, false, {}},
    };
    for (const auto &s : starts) {
        SCOPED_TRACE(s.start);
        EXPECT_EQ(claims.findNearest({s.start}), s.found);
        EXPECT_EQ(walk(claims, "Claim Number"), s.rest);
    }
    // The key is given as text and still matches the integer Claim Number 5.
    EXPECT_TRUE(claims.findKey({QString("5")}));
    EXPECT_EQ(claims.asText("Diagnosis Code 1"), "J45.909");
    EXPECT_EQ(claims.asDate("Initial Billing Date 1"), QDate(2024, 3, 10));
    // Billing Date 2 was never written, so it reads as an invalid date.
    EXPECT_FALSE(claims.asDate("Initial Billing Date 2").isValid());
    // Claim 7 exists only as a deleted record.
    EXPECT_FALSE(claims.findKey({7}));              // deleted
    EXPECT_EQ(claims.asInteger("Claim Number"), 5); // a miss leaves the row where it was
    // An empty index name returns to record order.
    claims.setIndex(QString());
    claims.first();
    EXPECT_EQ(claims.asInteger("Claim Number"), 5);
}

TEST_F(PracticeFolder, TransactionsOfAClaimWalkInDateThenEntryOrder)
{
    // 'mwtrn' matches neither the case nor the extension of MwTrn.ADT.
    Table trans = open("mwtrn");
    trans.setIndex("IDXCLAIM");
    // The claim's first transaction: its number, an empty date and entry 0.
    ASSERT_TRUE(trans.findNearest({5, QDate(), 0}));
    QList<qint64> entries;
    double total = 0;
    // The loop stops at the first row that belongs to another claim.
    for (; !trans.eof() && trans.asInteger("Claim Number") == 5 && trans.asText("Chart Number") == "SMITH000";
         trans.next()) {
        entries << trans.asInteger("Entry Number");
        // asMoney returns the amount scaled by 10000, as 19.99 giving 199900 shows in TableTest,
        // so dividing restores the amount.
        total += trans.asMoney("Amount") / 10000.0;
    }
    // Undated first, then 1 March (entries 3 and 4), then 3 March; the deleted entry 6 never.
    EXPECT_EQ(entries, QList<qint64>({7, 3, 4, 2}));
    EXPECT_DOUBLE_EQ(total, 176.75);
    // The loop ended on the next key in order, claim 9.
    EXPECT_EQ(trans.asInteger("Claim Number"), 9);

    // No entry of claim 5 is dated 2 March, so the nearest key is entry 2, dated 3 March.
    EXPECT_TRUE(trans.findNearest({5, QDate(2024, 3, 2)}));
    EXPECT_EQ(trans.asInteger("Entry Number"), 2);
    // A partial key matches on the fields it gives. Entries 3 and 4 share 1 March, and the lower
    // entry number comes first.
    EXPECT_TRUE(trans.findKey({5, QDate(2024, 3, 1)}));
    EXPECT_EQ(trans.asInteger("Entry Number"), 3);
    // The miss leaves entry 3 as the current row.
    EXPECT_FALSE(trans.findKey({6}));
    EXPECT_EQ(trans.asInteger("Entry Number"), 3);
    // Claim 10 lies past every key, so findNearest fails and leaves the table at its end.
    EXPECT_FALSE(trans.findNearest({10}));
    EXPECT_TRUE(trans.eof());
    EXPECT_THROW(trans.findKey({5, QDate(), 0, 1}), PracticeError); // more values than key fields
    // Text that is not a number cannot stand for the integer claim field.
    EXPECT_THROW(trans.findKey({"five"}), PracticeError);
}

TEST_F(PracticeFolder, CasesPatientsProvidersAndCarriersAreFoundByKey)
{
    Table cases = open("MWCAS.ADT");
    Table patients = open("MWPAT.ADT");
    Table providers = open("MWPHY.ADT");
    Table carriers = open("MWINS.ADT");
    cases.setIndex("PRIMARY");
    patients.setIndex("PRIMARY");
    providers.setIndex("PRIMARY");
    carriers.setIndex("PRIMARY");

    // Chart and case number both as text, as the import passes them.
    ASSERT_TRUE(cases.findKey({"SMITH000", "12"}));
    EXPECT_EQ(cases.asText("Insured #1"), "SMITH000");
    EXPECT_EQ(cases.asText("Policy Number #2"), "Q-12");
    // The record number is kept before two misses, to show that failed searches do not move the
    // row.
    const int before = cases.recordNumber();
    EXPECT_FALSE(cases.findKey({"SMITH000", "13"}));
    // 'SMITH' is a prefix of SMITH000 and SMITH001 yet matches neither.
    EXPECT_FALSE(cases.findKey({"SMITH"})); // exact, never a prefix of another chart
    EXPECT_EQ(cases.recordNumber(), before);
    // With the chart alone as key, the index puts case 12 before case 14.
    ASSERT_TRUE(cases.findKey({"SMITH000"}));
    EXPECT_EQ(cases.asInteger("Case Number"), 12); // the first case of the chart

    ASSERT_TRUE(patients.findKey({"SMITH001"}));
    EXPECT_EQ(patients.asText("First Name") + " " + patients.asText("Middle Initial") + " "
                  + patients.asText("Last Name"),
              "Bert C Smith");
    ASSERT_TRUE(patients.findKey({"JONES000"}));
    EXPECT_EQ(patients.asText("Street 2"), "Apt 4");
    // NOBODY00 has a claim but no patient row, and the miss leaves JONES000 as the current row.
    EXPECT_FALSE(patients.findKey({"NOBODY00"}));
    EXPECT_EQ(patients.asText("Chart Number"), "JONES000");

    EXPECT_TRUE(providers.findKey({"DR1"}));
    EXPECT_EQ(providers.asText("Last Name"), "Kahn");
    EXPECT_FALSE(providers.findKey({"DR9"}));

    QStringList codes;
    for (carriers.first(); !carriers.eof(); carriers.next())
        codes << carriers.asText("Code");
    EXPECT_EQ(codes, QStringList({"AET", "BC01", "MED"}));
    // No carrier has an empty code.
    EXPECT_FALSE(carriers.findKey({""}));
    EXPECT_TRUE(carriers.findKey({"BC01"}));
    EXPECT_EQ(carriers.asText("Name"), "Blue Shield");
}

TEST_F(PracticeFolder, EqualKeysKeepRecordOrderAndCaseInsensitiveTextIgnoresCase)
{
    Table patients = open("MWPAT.ADT");
    // A secondary index over two fields, defined on the table at run time.
    patients.defineIndex("BYCITY", {"City", "State"});
    patients.setIndex("BYCITY");
    QStringList charts;
    for (patients.first(); !patients.eof(); patients.next())
        charts << patients.asText("Chart Number");
    // SMITH000 and JONES000 share Austin TX, and rows with equal keys keep their record order.
    EXPECT_EQ(charts, QStringList({"SMITH001", "SMITH000", "JONES000"})); // empty city first

    // In this code 20 column 'smith' and 'SMITH' compare equal. The walk therefore puts Adams
    // first and keeps the two Smiths in record order, 1 then 3.
    AdtWriter w({{"Name", 20, 10}, {"N", 11, 4}});
    w.addRow({"smith", 1});
    w.addRow({"Adams", 2});
    w.addRow({"SMITH", 3});
    Table t = Table::fromBytes(w.bytes(), "ci.ADT");
    // The field is named 'name' although the column is 'Name'.
    t.defineIndex("BYNAME", {"name"});
    t.setIndex("BYNAME");
    EXPECT_EQ(walk(t, "N"), QList<qint64>({2, 1, 3}));
    // 'Smith' matches both spellings and lands on the first of them, N = 1.
    ASSERT_TRUE(t.findKey({"Smith"}));
    EXPECT_EQ(t.asInteger("N"), 1);
}
