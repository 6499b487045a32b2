/*
 * Tests for the keyword merge: loading an account's values into the shared engine, reading them
 * back by caption or slot, and merging them into letters. MergeTables builds the tables a load
 * reads from the catalogue's layouts, or opens a folder made like an installation's.
 * addFullAccount fills an account with a value for every keyword, and fullAccountValues gives the
 * text each caption should show. Each test loads through MergeTables::load or LoadKeywordValues,
 * then checks results through valueOf, LookupKeyword or MergeDocument on a QTextDocument. The
 * engine, the clock, the formats and appState are process-wide, so the fixture pins them in SetUp
 * and restores them in TearDown.
 */
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/DateFormat.h"
#include "core/KeywordFormat.h"
#include "core/MergeEngine.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/KeywordReplacer.h"
#include "platform/richtext/Memo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariantMap>

using qmk::KeywordFormat;
using qmk::MergeContext;
using qmk::MergeEngine;

namespace {

// U+2028, the line separator QTextBlock::text uses for a break inside a paragraph; tests turn it
// into "\n" before comparing text.
const QString kLine(QChar::LineSeparator);

// The engine the tests load and merge with; every test starts it empty.
MergeEngine &testEngine()
{
    // One engine for the whole test binary, so loaded values outlive a test unless cleared; this
    // is why the fixture calls ClearKeywordValues on both ends.
    static MergeEngine engine;
    return engine;
}

// The text of a document as a reader sees it: one line per paragraph, line breaks
// inside a paragraph shown as "\n".
QString plain(const QTextDocument &doc)
{
    // A value with inner line breaks stays in one paragraph, so its breaks arrive as separators;
    // turning them into "\n" lets expected strings be written plainly.
    return doc.toPlainText().replace(kLine, QStringLiteral("\n"));
}

// The tables a keyword load reads. Made from the installation's layouts in a temporary
// folder (one group "Test", carriers, config.dbf and the group list), or opened in a data
// folder made like an installation's.
class MergeTables
{
public:
    // The initializer reads folder.path(), which works only because folder is declared before dir;
    // reordering the members would read a folder not yet constructed.
    MergeTables()
        : dir(folder.path())
        , group("Test")
    {
        // Each made table is empty, with the catalogue's fields and index tags for its layout.
        const auto &cat = qmk::TableCatalogue::instance();
        const auto make = [&](const QString &layout, const QString &file) {
            const qmk::TableLayout &t = cat.table(layout);
            dbf::Table::create(dir + file, t.fields, t.tags);
        };
        // The account and user-fields tables carry the group's name as a prefix, which is how
        // open() finds them again from dir and group.
        make("AccountGroups_Accounts", "Test_Accounts.dbf");
        make("AccountGroups_Fields", "Test_Fields.dbf");
        make("Carriers", "Carriers.dbf");
        make("config", "config.dbf");
        make("AccountGroups", "AccountGroups.dbf");
        // Cursors must be open before the rows below can be appended.
        open();
        // config holds one row, the practice's default provider, which a load uses when the
        // default provider is chosen.
        config.append();
        setAll(config,
               {{"NAME", "Default Clinic"},
                {"ADDRESS1", "1 Practice Way"},
                {"CITY", "Springfield"},
                {"STATE", "IL"},
                {"ZIP", "62701"},
                {"NUMBER", "DP-1"},
                {"PHONE", "217-555-0100"},
                {"FAX", "217-555-0199"}});
        config.post();
        // Three groups with orders 1, 2 and 3; only "Test" has ADDRESS2, so its provider address
        // reads "9 Group Road\nSuite 4".
        addGroup("Working", 1, {{"NAME", "Working Clinic"}});
        addGroup("Test", 2,
                 {{"NAME", "Group Clinic"},
                  {"ADDRESS1", "9 Group Road"},
                  {"ADDRESS2", "Suite 4"},
                  {"CITY", "Peoria"},
                  {"STATE", "IL"},
                  {"ZIP", "61602"},
                  {"NUMBER", "GP-2"},
                  {"PHONE", "309-555-0100"},
                  {"FAX", "309-555-0199"}});
        addGroup("Resolved", 3, {{"NAME", "Resolved Clinic"}});
    }

    // Opens existing tables instead of creating them; dataFolder must end with a separator because
    // file names are appended to it directly.
    MergeTables(const QString &dataFolder, const QString &groupName)
        : dir(dataFolder)
        , group(groupName)
    {
        open();
    }

    // The fields table is master-linked to accounts on ACTNUMBER, so its cursor follows the
    // account row that load() finds.
    void open()
    {
        accounts.open(dir + group + "_Accounts.dbf");
        accounts.setCurrentTag("ACTNUMBER");
        fields.open(dir + group + "_Fields.dbf");
        fields.setCurrentTag("ACTNUMBER");
        fields.setMasterLink(&accounts, "ACTNUMBER");
        carriers.open(dir + "Carriers.dbf");
        carriers.setCurrentTag("NAME"); // as the main window keeps it
        config.open(dir + "config.dbf");
        groups.open(dir + "AccountGroups.dbf");
        groups.setCurrentTag("ACTGRPORD");
    }

    // Sets each entry through setValue by field name; QVariantMap visits its keys in sorted order,
    // which does not matter here since each field is set once.
    static void setAll(dbf::Table &t, const QVariantMap &values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            t.setValue(it.key(), it.value());
    }

    // ACTGRPORD is the order tag the groups cursor is kept on, so the order number decides where
    // the new group sorts.
    void addGroup(const QString &name, int order, const QVariantMap &values)
    {
        groups.append();
        groups.setText("ACTGRPNAME", name);
        groups.setNumber("ACTGRPORD", order);
        setAll(groups, values);
        groups.post();
    }

    void addCarrier(const QString &key, const QString &name, const QString &address, const QString &phone,
                    const QString &fax, const QString &contact)
    {
        carriers.append();
        setAll(carriers,
               {{"CARRIER", key},
                {"NAME", name},
                {"ADDRESS", address},
                {"PHONE", phone},
                {"FAX", fax},
                {"MISC5", contact}});
        carriers.post();
    }

    // A user-fields row is written only when userFields is non-empty; an account added without
    // them has no row, and its user-field keywords must read empty.
    void addAccount(const QString &number, const QVariantMap &values, const QVariantMap &userFields = {})
    {
        accounts.append();
        accounts.setText("ACTNUMBER", number);
        setAll(accounts, values);
        accounts.post();
        if (!userFields.isEmpty()) {
            fields.append();
            fields.setText("ACTNUMBER", number);
            setAll(fields, userFields);
            fields.post();
        }
    }

    // findKey positions the accounts cursor on the wanted number first, because the engine reads
    // the account's current row. An ASSERT failure here ends only this helper, not the calling
    // test.
    void load(const QString &number, const QString &groupName = {}, bool useDefaultProvider = false)
    {
        ASSERT_TRUE(accounts.findKey({number})) << number.toStdString();
        // A fixed user name and title make the User Name and User Title keywords predictable.
        MergeContext context;
        context.useDefaultProvider = useDefaultProvider;
        context.userName = "Dana Clerk";
        context.userTitle = "Billing Manager";
        testEngine().LoadKeywordValues(accounts, carriers, config, groups, fields,
                                       groupName.isEmpty() ? group : groupName, context);
    }

    qmktest::TempFolder folder;
    QString dir; // ends with "/"
    QString group;
    dbf::Table accounts, fields, carriers, config, groups;
};

// An account with every keyword filled, its three carriers and its user fields.
void addFullAccount(MergeTables &t)
{
    // The carrier address uses "\r\n"; engine values keep it, while the merged letter shows a line
    // break.
    t.addCarrier("ACME", "Acme Health", "PO Box 1\r\nChicago, IL 60601", "800-555-0001", "800-555-0002",
                 "Jane Claims");
    // "BLUE" sorts next to "BLUE 2" and has values that appear nowhere in the expected text, so a
    // carrier lookup that settled for this row instead of an exact match would show up as wrong
    // values.
    t.addCarrier("BLUE", "Blue Decoy", "nowhere", "0", "0", "nobody");
    t.addCarrier("BLUE 2", "Blue Plan", "PO Box 2", "800-555-0021", "800-555-0022", "Bob Review");
    t.addCarrier("CIVIC", "Civic Care", "PO Box 3", "800-555-0031", "800-555-0032", "Cy Appeals");
    // Policy 2 names carrier "BLUE 2", and MISC3 is the name the secondary policy puts in
    // Responsible Party Name.
    t.addAccount("A-1001",
                 {{"ACTNAME", "Smith, John"},
                  {"PATNAME", "John Smith"},
                  {"PATADDRESS", "12 Elm Street\r\nSpringfield, IL 62701"},
                  {"PATPHONE", "217-555-0101"},
                  {"RESPPARTY", "Mary Smith"},
                  {"RESPPHONE", "217-555-0102"},
                  {"TOTALCHGS", 12345.67},
                  {"ADMITDATE", QDate(2026, 3, 4)},
                  {"DISCGDATE", QDate(2026, 3, 9)},
                  {"PROCCODE", "99213, 99214"},
                  {"DISCGDIAG", "J18.9"},
                  {"ATTENDPHY", "Dr. Ada Reyes"},
                  {"POLICY1", "P1-111"},
                  {"POLICY1CAR", "ACME"},
                  {"POLICY1DAT", QDate(2026, 4, 1)},
                  {"POLICY1EFF", QDate(2025, 1, 1)},
                  {"POLICY1EMP", "Acme Mills"},
                  {"POLICY2", "P2-222"},
                  {"POLICY2CAR", "BLUE 2"},
                  {"POLICY2DAT", QDate(2026, 4, 2)},
                  {"POLICY2EFF", QDate(2025, 2, 1)},
                  {"POLICY2EMP", "Blue Works"},
                  {"POLICY3", "P3-333"},
                  {"POLICY3CAR", "CIVIC"},
                  {"POLICY3DAT", QDate(2026, 4, 3)},
                  {"POLICY3EFF", QDate(2025, 3, 1)},
                  {"POLICY3EMP", "Civic Hall"},
                  {"MISC3", "Paul Smith"}},
                 {{"STRING1", "s one"},
                  {"STRING2", "s two"},
                  {"STRING3", "s three"},
                  {"STRING4", "s four"},
                  {"STRING5", "s five"},
                  {"LONG1", "long one"},
                  {"LONG2", "long two"},
                  {"LONG3", "long three"},
                  {"NUM1", 12.5},
                  {"NUM2", 3},
                  {"NUM3", -0.25},
                  {"NUM4", 1000000},
                  {"NUM5", 0}});
}

// What the full account gives for each caption (the group's provider, primary policy).
const QList<QPair<QString, QString>> &fullAccountValues()
{
    // Listed in slot order with the three empty slots left out, which the caption test checks.
    // Dates show the short format or the long one set in SetUp, charges show as currency, and
    // Current Date and Current Time come from the clock pinned to 14 December 2026 at 15:07:13.
    static const QList<QPair<QString, QString>> values{
        {"Account Number", "A-1001"},
        {"Account Name", "Smith, John"},
        {"Patient Name", "John Smith"},
        {"Patient Address", "12 Elm Street\nSpringfield, IL 62701"},
        {"Patient Phone", "217-555-0101"},
        {"Responsible Party Name", "Mary Smith"},
        {"Responsible Party Phone", "217-555-0102"},
        {"Total Charges", "$12,345.67"},
        {"Admission Date", "03/04/2026"},
        {"Discharge Date", "03/09/2026"},
        {"Procedure Codes", "99213, 99214"},
        {"Discharge Diagnosis", "J18.9"},
        {"Attending Physician", "Dr. Ada Reyes"},
        {"Insurance Policy #1 Number", "P1-111"},
        {"Insurance Policy #1 Carrier", "Acme Health"},
        {"Insurance Policy #1 Address", "PO Box 1\nChicago, IL 60601"},
        {"Insurance Policy #1 Phone", "800-555-0001"},
        {"Insurance Policy #1 Fax", "800-555-0002"},
        {"Insurance Policy #1 File Date", "April 1, 2026"},
        {"Insurance Policy #2 Number", "P2-222"},
        {"Insurance Policy #2 Carrier", "Blue Plan"},
        {"Insurance Policy #2 Address", "PO Box 2"},
        {"Insurance Policy #2 Phone", "800-555-0021"},
        {"Insurance Policy #2 Fax", "800-555-0022"},
        {"Insurance Policy #2 File Date", "April 2, 2026"},
        {"Insurance Policy #3 Number", "P3-333"},
        {"Insurance Policy #3 Carrier", "Civic Care"},
        {"Insurance Policy #3 Address", "PO Box 3"},
        {"Insurance Policy #3 Phone", "800-555-0031"},
        {"Insurance Policy #3 Fax", "800-555-0032"},
        {"Insurance Policy #3 File Date", "April 3, 2026"},
        {"Provider Number", "GP-2"},
        {"Provider Name", "Group Clinic"},
        {"Provider Address", "9 Group Road\nSuite 4"},
        {"Provider City", "Peoria"},
        {"Provider State", "IL"},
        {"Provider Zip", "61602"},
        {"Provider Phone", "309-555-0100"},
        {"Provider Fax", "309-555-0199"},
        {"Current Date", "December 14, 2026"},
        {"Current Time", "3:07:13 PM"},
        {"User Name", "Dana Clerk"},
        {"User Title", "Billing Manager"},
        {"Insurance Policy #1 Effective Date", "January 1, 2025"},
        {"Insurance Policy #2 Effective Date", "February 1, 2025"},
        {"Insurance Policy #3 Effective Date", "March 1, 2025"},
        {"Insurance Policy #1 Employer", "Acme Mills"},
        {"Insurance Policy #2 Employer", "Blue Works"},
        {"Insurance Policy #3 Employer", "Civic Hall"},
        {"String Field 1", "s one"},
        {"String Field 2", "s two"},
        {"String Field 3", "s three"},
        {"String Field 4", "s four"},
        {"String Field 5", "s five"},
        {"Long String Field 1", "long one"},
        {"Long String Field 2", "long two"},
        {"Long String Field 3", "long three"},
        {"Numeric Field 1", "12.5"},
        {"Numeric Field 2", "3"},
        {"Numeric Field 3", "-0.25"},
        {"Numeric Field 4", "1000000"},
        {"Numeric Field 5", "0"},
        {"Insurance Policy #1 Contact", "Jane Claims"},
        {"Insurance Policy #2 Contact", "Bob Review"},
        {"Insurance Policy #3 Contact", "Cy Appeals"},
    };
    // Function-local static: built once on first call and shared by every test.
    return values;
}

// EXPECT rather than ASSERT, so an unknown caption records a failure and yields an empty string
// while the test goes on.
QString valueOf(const QString &caption)
{
    QString value;
    EXPECT_TRUE(testEngine().KeywordValueFor(caption, value)) << caption.toStdString();
    return value;
}

// Pins the clock and the formats, and starts every test from an empty engine.
class MergeEngineTest : public ::testing::Test
{
protected:
    // Pinning the clock and every format makes the date, time and number keywords give the same
    // text on any machine or locale.
    void SetUp() override
    {
        qmk::Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(15, 7, 13)));
        qmk::DateFormat::setShortFormat("MM/dd/yyyy");
        KeywordFormat::setLongDateFormat("MMMM d, yyyy");
        KeywordFormat::setLongTimeFormat("h:mm:ss AP");
        // Clearing here removes values a previous test left in the shared engine; policy 1 makes
        // the #1 keywords read the primary policy.
        engine().ClearKeywordValues();
        engine().SetLetterPolicy(1);
    }
    void TearDown() override
    {
        // Empty format strings restore the default formats, as the KeywordFormat test shows for
        // the long date.
        engine().ClearKeywordValues();
        engine().SetLetterPolicy(1);
        KeywordFormat::setLongDateFormat(QString());
        KeywordFormat::setLongTimeFormat(QString());
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
        qmk::appState().reset();
    }
    static MergeEngine &engine() { return testEngine(); }
};

} // namespace

// 65 captioned slots plus the three empty ones (44, 45, 52) make 68, so the ASSERT on 65 also
// fixes KeywordCount at 68. KeywordSlot must invert KeywordCaption for every captioned slot.
TEST_F(MergeEngineTest, KeywordTableHasTheSixtyFiveCaptionsInTheirSlots)
{
    const auto &captions = MergeEngine::KeywordCaptions();
    QStringList captioned;
    for (int slot = 1; slot <= MergeEngine::KeywordCount; ++slot) {
        const QString caption = MergeEngine::KeywordCaption(slot);
        EXPECT_EQ(caption, captions[size_t(slot - 1)]);
        // Empty slots have no caption to map back, so only their emptiness is checked.
        if (slot == 44 || slot == 45 || slot == 52) {
            EXPECT_TRUE(caption.isEmpty()) << slot;
            continue;
        }
        ASSERT_FALSE(caption.isEmpty()) << slot;
        EXPECT_EQ(MergeEngine::KeywordSlot(caption), slot);
        captioned << caption;
    }
    ASSERT_EQ(captioned.size(), 65);
    QStringList expected;
    for (const auto &[caption, value] : fullAccountValues())
        expected << caption;
    // Joining with '|' compares both lists as one string, so a failure shows where the order first
    // differs.
    EXPECT_EQ(QStringList(captioned).join('|'), QStringList(expected).join('|')) << "slot order";
    const struct
    {
        int slot;
        const char *caption;
    } spots[] = {
        {6, "Responsible Party Name"},
        {19, "Insurance Policy #1 File Date"},
        {21, "Insurance Policy #2 Carrier"},
        {31, "Insurance Policy #3 File Date"},
        {34, "Provider Address"},
        {43, "User Title"},
        {46, "Insurance Policy #1 Effective Date"},
        {51, "Insurance Policy #3 Employer"},
        {53, "String Field 1"},
        {60, "Long String Field 3"},
        {65, "Numeric Field 5"},
        {68, "Insurance Policy #3 Contact"},
    };
    for (const auto &s : spots)
        EXPECT_EQ(MergeEngine::KeywordCaption(s.slot), QString(s.caption)) << s.slot;
    // Lookup by caption is exact and case-sensitive: an empty string and "patient name" both give
    // slot 0.
    EXPECT_EQ(MergeEngine::KeywordSlot(""), 0);
    EXPECT_EQ(MergeEngine::KeywordSlot("patient name"), 0);
    EXPECT_TRUE(MergeEngine::KeywordCaption(0).isEmpty());
    // Slot 0 and slot 69 fall outside 1..68 and have no caption.
    EXPECT_TRUE(MergeEngine::KeywordCaption(69).isEmpty());
}

// A letter naming every keyword once per paragraph, merged the way the editor does it,
// shows every value of the account: none is lost to an uncaptioned slot.
TEST_F(MergeEngineTest, LetterUsingAllSixtyFiveKeywordsGetsEveryOneReplaced)
{
    MergeTables t;
    addFullAccount(t);
    t.load("A-1001");

    QStringList lines;
    for (const auto &[caption, value] : fullAccountValues())
        lines << caption + ": " + MergeEngine::KeywordToken(caption) + ".";
    QTextDocument doc;
    doc.setPlainText(lines.join('\n'));
    EXPECT_EQ(engine().MergeDocument(&doc), 65);

    // Paragraphs are walked alongside the expected list; a value with line breaks must stay inside
    // its own paragraph or every following block would be off by one.
    QTextBlock block = doc.begin();
    for (const auto &[caption, value] : fullAccountValues()) {
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.text().replace(kLine, "\n"), caption + ": " + value + ".") << caption.toStdString();
        block = block.next();
    }
    // No token opener may remain once every keyword has been merged.
    EXPECT_FALSE(doc.toPlainText().contains("[~"));

    // The editor's own loop, keyword by keyword: every slot by number with an empty caption.
    QTextDocument byLoop;
    byLoop.setPlainText(lines.join('\n'));
    // With an empty caption, LookupKeyword looks up by slot number and fills in the caption. It
    // succeeds exactly for captioned slots and leaves the value untouched when it fails.
    for (int n = 1; n <= MergeEngine::KeywordCount; ++n) {
        QString caption, value = "untouched";
        const bool found = engine().LookupKeyword(n, caption, value);
        EXPECT_EQ(found, !MergeEngine::KeywordCaption(n).isEmpty()) << n;
        if (found) {
            EXPECT_EQ(caption, MergeEngine::KeywordCaption(n)) << n;
            EXPECT_EQ(value, engine().KeywordValue(n)) << n;
            // Each caption occurs in one line only, so every replacement count is exactly 1.
            EXPECT_EQ(engine().ReplaceKeyword(&byLoop, caption, value), 1) << n;
        } else {
            EXPECT_EQ(value, "untouched") << n;
        }
    }
    // Merging keyword by keyword must give the same letter as MergeDocument in one call.
    EXPECT_EQ(byLoop.toPlainText(), doc.toPlainText());
}

TEST_F(MergeEngineTest, LookupFindsByCaptionOrTokenAndLeavesTheValueWhenNothingMatches)
{
    // Slot 3 is Patient Name.
    engine().SetKeywordValue(3, "John Smith");
    const struct
    {
        int index;
        const char *caption;
        bool found;
        const char *outCaption;
        const char *value;
    } cases[] = {
        {0, "Patient Name", true, "Patient Name", "John Smith"},
        {0, "[~Patient Name~]", true, "Patient Name", "John Smith"},
        {3, "", true, "Patient Name", "John Smith"},
        {0, "patient name", false, "patient name", "keep"},
        {0, "Patient Name ", false, "Patient Name ", "keep"},
        {0, "", false, "", "keep"},
        {0, "[~~]", false, "[~~]", "keep"},
        {44, "", false, "", "keep"},
        {45, "", false, "", "keep"},
        {52, "", false, "", "keep"},
        {69, "", false, "", "keep"},
        {-1, "", false, "", "keep"},
    };
    for (const auto &c : cases) {
        QString caption = c.caption, value = "keep";
        EXPECT_EQ(engine().LookupKeyword(c.index, caption, value), c.found) << c.index << " " << c.caption;
        EXPECT_EQ(caption, QString(c.outCaption)) << c.index << " " << c.caption;
        EXPECT_EQ(value, QString(c.value)) << c.index << " " << c.caption;
    }
}

TEST_F(MergeEngineTest, SecondaryPolicyFillsTheFirstPolicyKeywords)
{
    MergeTables t;
    addFullAccount(t);
    // Values are loaded once under policy 1; switching the policy afterwards changes what lookups
    // and merges give without a new load.
    t.load("A-1001");
    const struct
    {
        const char *caption;
        const char *primary;
        const char *secondary;
    } cases[] = {
        {"Insurance Policy #1 Number", "P1-111", "P2-222"},
        {"Insurance Policy #2 Number", "P2-222", "P2-222"},
        {"Insurance Policy #3 Number", "P3-333", "P3-333"},
        {"Insurance Policy #1 Carrier", "Acme Health", "Blue Plan"},
        {"Insurance Policy #1 Address", "PO Box 1\nChicago, IL 60601", "PO Box 2"},
        {"Insurance Policy #1 Phone", "800-555-0001", "800-555-0021"},
        {"Insurance Policy #1 Fax", "800-555-0002", "800-555-0022"},
        {"Insurance Policy #1 File Date", "April 1, 2026", "April 2, 2026"},
        {"Insurance Policy #1 Effective Date", "January 1, 2025", "February 1, 2025"},
        {"Insurance Policy #1 Employer", "Acme Mills", "Blue Works"},
        {"Insurance Policy #2 Employer", "Blue Works", "Blue Works"},
        {"Insurance Policy #3 Carrier", "Civic Care", "Civic Care"},
        {"Responsible Party Name", "Mary Smith", "Paul Smith"},
        {"Responsible Party Phone", "217-555-0102", "217-555-0102"},
        {"Insurance Policy #1 Contact", "Jane Claims", "Jane Claims"},
        {"Insurance Policy #2 Contact", "Bob Review", "Bob Review"},
        {"Patient Name", "John Smith", "John Smith"},
    };
    for (int policy : {1, 2}) {
        engine().SetLetterPolicy(policy);
        for (const auto &c : cases) {
            const QString expected = policy == 1 ? c.primary : c.secondary;
            QString caption = QString("[~%1~]").arg(c.caption), value;
            ASSERT_TRUE(engine().LookupKeyword(0, caption, value)) << c.caption;
            EXPECT_EQ(caption, QString(c.caption));
            // The raw value keeps the carrier's "\r\n", so it is normalised before comparing with
            // text written using "\n".
            EXPECT_EQ(value.replace("\r\n", "\n"), expected) << "policy " << policy << " " << c.caption;

            QTextDocument doc;
            doc.setPlainText(MergeEngine::KeywordToken(c.caption));
            engine().MergeDocument(&doc);
            EXPECT_EQ(plain(doc), expected) << "policy " << policy << " merged " << c.caption;
        }
    }
    // An out-of-range policy reads back as 1.
    engine().SetLetterPolicy(7);
    EXPECT_EQ(engine().LetterPolicy(), 1);
}

TEST_F(MergeEngineTest, AccountWithoutCarriersRightAfterOneWithCarriersHasNoCarrierValues)
{
    MergeTables t;
    addFullAccount(t);
    // B-2 has a policy number but no carrier keys and no user-fields row; C-3 has carrier keys,
    // only the third of which exists.
    t.addAccount("B-2", {{"PATNAME", "Bea Lone"}, {"POLICY1", "X-1"}});
    t.addAccount(
        "C-3",
        {{"PATNAME", "Cal Gone"}, {"POLICY1CAR", "GONE"}, {"POLICY2CAR", "BLUE 3"}, {"POLICY3CAR", "ACME"}});
    const QStringList carrierCaptions{"Carrier", "Address", "Phone", "Fax", "Contact"};

    // Loading A-1001 first fills every carrier keyword, so the B-2 checks below show that a load
    // clears carrier values rather than keeping the previous account's.
    t.load("A-1001");
    EXPECT_EQ(valueOf("Insurance Policy #2 Carrier"), "Blue Plan");

    t.load("B-2");
    EXPECT_EQ(valueOf("Patient Name"), "Bea Lone");
    EXPECT_EQ(valueOf("Insurance Policy #1 Number"), "X-1");
    for (int p = 1; p <= 3; ++p)
        for (const QString &what : carrierCaptions)
            EXPECT_EQ(valueOf(QString("Insurance Policy #%1 %2").arg(p).arg(what)), "") << p << what.toStdString();
    EXPECT_EQ(valueOf("String Field 1"), "") << "no user fields row";
    EXPECT_EQ(valueOf("Numeric Field 5"), "");
    // An empty charge still shows as currency, while empty dates show nothing.
    EXPECT_EQ(valueOf("Total Charges"), "$0.00");
    EXPECT_EQ(valueOf("Admission Date"), "");
    EXPECT_EQ(valueOf("Insurance Policy #1 File Date"), "");

    // Keys no carrier has (any more) read as no carrier; a found one still counts.
    t.load("A-1001");
    // "GONE" matches no carrier, and "BLUE 3" must not resolve to "BLUE 2" or "BLUE", so both
    // policies read as having no carrier; "ACME" still fills policy 3.
    t.load("C-3");
    for (const QString &what : carrierCaptions) {
        EXPECT_EQ(valueOf("Insurance Policy #1 " + what), "") << what.toStdString();
        EXPECT_EQ(valueOf("Insurance Policy #2 " + what), "") << what.toStdString();
    }
    EXPECT_EQ(valueOf("Insurance Policy #3 Carrier"), "Acme Health");
    EXPECT_EQ(valueOf("Insurance Policy #3 Contact"), "Jane Claims");

    // After loads the carriers cursor is left on its CARRIER tag, while the groups cursor is put
    // back on ACTGRPORD and stays on the row last found, "Test".
    EXPECT_EQ(t.carriers.currentTag(), "CARRIER");
    EXPECT_EQ(t.groups.currentTag(), "ACTGRPORD");
    EXPECT_EQ(t.groups.text("ACTGRPNAME"), "Test") << "left on the row last found";
}

TEST_F(MergeEngineTest, ProviderAddressJoinsTheFilledLines)
{
    const struct
    {
        // ADDRESS1 always starts the value; ADDRESS2 and ADDRESS3 are added only when filled, each
        // after "\n". So "", "Floor 2", "" gives "" + "\nFloor 2" = "\nFloor 2", and three empty
        // lines give "".
        const char *a1, *a2, *a3, *expected;
    } cases[] = {
        {"1 Main", "", "Suite 3", "1 Main\nSuite 3"},
        {"1 Main", "Floor 2", "Suite 3", "1 Main\nFloor 2\nSuite 3"},
        {"", "Floor 2", "", "\nFloor 2"},
        {"1 Main", "", "", "1 Main"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        // A new set of tables per case, so the group "Lines" is added only once to its group list.
        MergeTables t;
        t.addAccount("A", {});
        t.addGroup("Lines", 9, {{"ADDRESS1", c.a1}, {"ADDRESS2", c.a2}, {"ADDRESS3", c.a3}});
        t.load("A", "Lines");
        EXPECT_EQ(valueOf("Provider Address"), QString(c.expected)) << c.a1 << "|" << c.a2 << "|" << c.a3;

        QTextDocument doc;
        doc.setPlainText("[~Provider Address~]");
        engine().MergeDocument(&doc);
        // The breaks in the provider address become line breaks within the paragraph, not new
        // paragraphs.
        EXPECT_EQ(doc.blockCount(), 1) << "line breaks stay inside the keyword's paragraph";
        EXPECT_EQ(plain(doc), QString(c.expected));
    }
}

TEST_F(MergeEngineTest, ProviderComesFromConfigOrFromTheGroup)
{
    MergeTables t;
    // An account without values; only the provider keywords are checked.
    t.addAccount("A", {});
    const struct
    {
        const char *group;
        bool useDefault;
        const char *name, *number, *address, *city, *fax;
    } cases[] = {
        {"Test", true, "Default Clinic", "DP-1", "1 Practice Way", "Springfield", "217-555-0199"},
        {"Test", false, "Group Clinic", "GP-2", "9 Group Road\nSuite 4", "Peoria", "309-555-0199"},
        {"Working", false, "Working Clinic", "", "", "", ""},
        // A group missing from the list gives no provider rather than another group's.
        {"Nowhere", false, "", "", "", "", ""},
        {"Nowhere", true, "Default Clinic", "DP-1", "1 Practice Way", "Springfield", "217-555-0199"},
    };
    for (const auto &c : cases) {
        t.groups.first(); // the main window's cursor stands on some other group
        // The load must find the named group itself, since the cursor has just been moved to the
        // first group.
        t.load("A", c.group, c.useDefault);
        const std::string what = std::string(c.group) + (c.useDefault ? " default" : " own");
        EXPECT_EQ(valueOf("Provider Name"), QString(c.name)) << what;
        EXPECT_EQ(valueOf("Provider Number"), QString(c.number)) << what;
        EXPECT_EQ(valueOf("Provider Address"), QString(c.address)) << what;
        EXPECT_EQ(valueOf("Provider City"), QString(c.city)) << what;
        EXPECT_EQ(valueOf("Provider Fax"), QString(c.fax)) << what;
        // However the load searched the groups, the cursor's tag is put back to ACTGRPORD.
        EXPECT_EQ(t.groups.currentTag(), "ACTGRPORD") << what;
    }
}

TEST_F(MergeEngineTest, RunningProgramGivesTheSignedInUserAndItsProviderChoice)
{
    MergeTables t;
    t.addAccount("A", {});
    qmk::AppState &state = qmk::appState();
    for (const bool useDefault : {false, true}) {
        // Re-set on each pass, so both passes start from the same signed-in user.
        state.setCurrentUser("007", 5, "Robin Banks", "Appeals Lead");
        state.UseDefaultProvider = useDefault;
        ASSERT_TRUE(t.accounts.findKey({"A"}));
        // Called without a MergeContext, the load takes the user's name and title and the provider
        // choice from appState, as the assertions below show.
        engine().LoadKeywordValues(t.accounts, t.carriers, t.config, t.groups, t.fields, "Test");
        EXPECT_EQ(valueOf("User Name"), "Robin Banks");
        EXPECT_EQ(valueOf("User Title"), "Appeals Lead");
        EXPECT_EQ(valueOf("Provider Name"), useDefault ? "Default Clinic" : "Group Clinic");
        EXPECT_EQ(valueOf("Current Date"), "December 14, 2026");
    }
}

TEST_F(MergeEngineTest, ValuesAreCutToTwoHundredFiftyFiveCharacters)
{
    MergeTables t;
    QString address;
    // Lines are added until the address passes 400 characters, well over the 255-character limit.
    for (int i = 0; address.size() < 400; ++i)
        address += QString("line %1 of the patient's address\r\n").arg(i);
    // The same long text also serves as the carrier's address, so a value read from a carrier row
    // is cut as well.
    t.addCarrier("LONG", QString(80, 'N'), address, "1", "2", "3");
    t.addAccount("A", {{"PATADDRESS", address}, {"POLICY1CAR", "LONG"}});
    t.load("A");
    // Slot 4 (Patient Address) and slot 16 (Insurance Policy #1 Address) both keep only the first
    // 255 characters.
    EXPECT_EQ(engine().KeywordValue(4), address.left(255));
    EXPECT_EQ(engine().KeywordValue(16), address.left(255));
    for (const QString &v : engine().KeywordValues())
        EXPECT_LE(v.size(), MergeEngine::MaxValueLength);

    // Never half a character: a pair of surrogates across the cut goes as a whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 254 characters plus a pair make 256 UTF-16 units; cutting at 255 would split the pair, so it
    // is dropped and 254 remain.
    engine().SetKeywordValue(60, QString(254, 'x') + emoji);
    EXPECT_EQ(engine().KeywordValue(60), QString(254, 'x'));
    // Here the pair takes units 254 and 255 and fits whole inside the limit; only the "y" at unit
    // 256 is cut.
    engine().SetKeywordValue(60, QString(253, 'x') + emoji + "y");
    EXPECT_EQ(engine().KeywordValue(60), QString(253, 'x') + emoji);
}

TEST_F(MergeEngineTest, ValuesThatLookLikeKeywordsOrRtfStayText)
{
    // Slot 2 (Account Name) holds another keyword's token and slot 11 (Procedure Codes) holds its
    // own, so a merge that rescanned inserted text would replace them again or never finish.
    engine().SetKeywordValue(2, "[~Patient Name~]");
    engine().SetKeywordValue(3, "{\\rtf1 \\par}");
    engine().SetKeywordValue(13, "\\b bold");
    engine().SetKeywordValue(11, "[~Procedure Codes~] {x}");
    QTextDocument doc;
    doc.setPlainText(
        "A: [~Account Name~]\nP: [~Patient Name~]\nD: [~Attending Physician~]\nC: [~Procedure Codes~]");
    // One replacement per token, four in all; the inserted values are never treated as tokens or
    // RTF markup.
    EXPECT_EQ(engine().MergeDocument(&doc), 4);
    const QString expected = "A: [~Patient Name~]\nP: {\\rtf1 \\par}\nD: \\b bold\nC: [~Procedure Codes~] {x}";
    EXPECT_EQ(plain(doc), expected);
    EXPECT_EQ(doc.blockCount(), 4);

    // Stored and read back, the letter still shows them as typed.
    QTextDocument reread;
    // Saving as a memo and loading it back must not turn the RTF-like values into formatting.
    richtext::Memo::load(richtext::Memo::save(&doc), &reread);
    EXPECT_EQ(plain(reread), expected);
}

TEST_F(MergeEngineTest, EmptyValueRemovesTheTokenAndUnknownCaptionsStay)
{
    // Only Patient Name has a value; User Title is empty in the cleared engine.
    engine().SetKeywordValue(3, "John Smith");
    QTextDocument doc;
    doc.setPlainText("Dear [~User Title~] [~Patient Name~],\n"
                     "[~Patient Name ~] [~patient name~] [~Nothing~] [~~] [~Patient Name\n"
                     "[~[~Patient Name~] [~Patient Name~]~] ~][~Patient Name~][~");
    EXPECT_EQ(engine().MergeDocument(&doc), 5);
    EXPECT_EQ(plain(doc),
              "Dear  John Smith,\n"
              "[~Patient Name ~] [~patient name~] [~Nothing~] [~~] [~Patient Name\n"
              "[~John Smith John Smith~] ~]John Smith[~");
}

TEST_F(MergeEngineTest, ValueTakesTheKeywordsFormatting)
{
    engine().SetKeywordValue(3, "John Smith");
    // "\r\n" and "\n" in a value both become line breaks inside the keyword's paragraph.
    engine().SetKeywordValue(4, "12 Elm Street\r\nSpringfield\nIL");
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat normal;
    normal.setFontFamilies({"Times New Roman"});
    normal.setFontPointSize(11);
    QTextCharFormat bold = normal;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italicRed = normal;
    italicRed.setFontItalic(true);
    italicRed.setForeground(QColor(Qt::red));
    italicRed.setFontPointSize(14);
    c.insertText("Re: ", normal);
    c.insertText("[~Patient Name~]", bold);
    c.insertText(" at ", normal);
    c.insertText("[~Patient Address~]", italicRed);
    c.insertText(" end", normal);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // The paragraph is centred so the check can show that merging keeps block formats.
    c.setBlockFormat(centred);

    // Two tokens, two replacements; the document stays one paragraph though the address adds two
    // breaks.
    EXPECT_EQ(engine().MergeDocument(&doc), 2);
    EXPECT_EQ(plain(doc), "Re: John Smith at 12 Elm Street\nSpringfield\nIL end");
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.begin().blockFormat().alignment(), Qt::AlignHCenter);

    const auto formatAt = [&doc](const QString &text) {
        QTextCursor cur(&doc);
        const int at = int(doc.toPlainText().indexOf(text));
        EXPECT_GE(at, 0) << text.toStdString();
        cur.setPosition(at + 1); // the format of the character at `at`
        return cur.charFormat();
    };
    // The inserted value takes the character format of its token: bold for the name; the italic,
    // red, 14-point run for the address; the text around keeps its own format.
    EXPECT_EQ(formatAt("John").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt("Smith").fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(" at").fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt("Re:").fontWeight(), QFont::Bold);
    for (const char *part : {"12 Elm", "Springfield", "IL"}) {
        const QTextCharFormat f = formatAt(part);
        EXPECT_TRUE(f.fontItalic()) << part;
        EXPECT_EQ(f.foreground().color(), QColor(Qt::red)) << part;
        EXPECT_EQ(f.fontPointSize(), 14) << part;
    }
    EXPECT_FALSE(formatAt(" end").fontItalic());
    EXPECT_EQ(formatAt(" end").fontPointSize(), 11);
}

TEST_F(MergeEngineTest, MergeLeavesTheLetterUnmodifiedAndCannotBeUndone)
{
    engine().SetKeywordValue(3, "John Smith");
    QTextDocument doc;
    doc.setPlainText("Dear [~Patient Name~]");
    // An edit the user could undo, made before the merge, with the document then marked unchanged.
    QTextCursor(&doc).insertText("Re: "); // something the user could undo
    doc.setModified(false);
    ASSERT_TRUE(doc.isUndoAvailable());

    EXPECT_EQ(engine().MergeDocument(&doc), 1);
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    // Undo stays enabled, but the merge leaves nothing to undo, not even the earlier insertion, so
    // undo() changes nothing.
    EXPECT_FALSE(doc.isUndoAvailable());
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), "Re: Dear John Smith");

    // A letter changed before the merge stays changed.
    doc.setPlainText("[~Patient Name~]");
    doc.setModified(true);
    engine().MergeDocument(&doc);
    // The merge keeps the document's modified flag as it found it, set or clear.
    EXPECT_TRUE(doc.isModified());
}

TEST_F(MergeEngineTest, ReplaceKeywordReplacesEveryTokenOfOneKeywordOnce)
{
    const struct
    {
        const char *keyword, *value, *expected;
        int count;
    } cases[] = {
        {"Patient Name", "Ann Lee", "Ann Lee and Ann Lee, [~Account Name~]", 2},
        {"[~Patient Name~]", "Ann Lee", "Ann Lee and Ann Lee, [~Account Name~]", 2},
        {"Patient Name", "x [~Patient Name~]", "x [~Patient Name~] and x [~Patient Name~], [~Account Name~]", 2},
        {"Patient Name", "", " and , [~Account Name~]", 2},
        {"Account Name", "Lee, Ann", "[~Patient Name~] and [~Patient Name~], Lee, Ann", 1},
        {"", "gone", "[~Patient Name~] and [~Patient Name~], [~Account Name~]", 0},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText("[~Patient Name~] and [~Patient Name~], [~Account Name~]");
        doc.setModified(false);
        EXPECT_EQ(engine().ReplaceKeyword(&doc, c.keyword, c.value), c.count) << c.keyword;
        EXPECT_EQ(doc.toPlainText(), QString(c.expected)) << c.keyword;
        // ReplaceKeyword does not mark the document modified.
        EXPECT_FALSE(doc.isModified());
    }
    // A null document is allowed and counts no replacements.
    EXPECT_EQ(engine().ReplaceKeyword(nullptr, "Patient Name", "x"), 0);
    EXPECT_EQ(engine().MergeDocument(nullptr), 0);
}

TEST_F(MergeEngineTest, MissingFieldStopsTheLoadKeepingWhatWasFilled)
{
    MergeTables t;
    addFullAccount(t);
    // The first load fills every slot, including the numeric user fields, so the checks below show
    // what a failed load clears.
    t.load("A-1001");
    // A user fields table of an older layout without the numeric fields.
    dbf::Table::create(
        t.dir + "Old_Fields.dbf",
        {{"ACTNUMBER", dbf::FieldType::Character, 80, 0}, {"STRING1", dbf::FieldType::Character, 50, 0}},
        {{"ACTNUMBER", "ACTNUMBER"}});
    dbf::Table old;
    old.open(t.dir + "Old_Fields.dbf");
    old.append();
    old.setText("ACTNUMBER", "A-1001");
    old.setText("STRING1", "old one");
    old.post();
    ASSERT_TRUE(t.accounts.findKey({"A-1001"}));
    // The old table has no numeric fields, so reading them makes the load throw DbfError partway
    // through.
    EXPECT_THROW(
        engine().LoadKeywordValues(t.accounts, t.carriers, t.config, t.groups, old, "Test", MergeContext{}),
        dbf::DbfError);
    // The values filled before the failure stay, including STRING1 from the old table; the numeric
    // values of the earlier load are emptied, not kept.
    EXPECT_EQ(valueOf("Patient Name"), "John Smith");
    EXPECT_EQ(valueOf("Numeric Field 1"), "") << "values of the last load are gone";
    EXPECT_EQ(valueOf("String Field 1"), "old one");
    // Even when the load throws, the groups cursor gets its order tag back.
    EXPECT_EQ(t.groups.currentTag(), "ACTGRPORD");
}

TEST(KeywordFormat, LongFormatsLeaveOutWeekdayAndTimeZone)
{
    const struct
    {
        const char *pattern, *expected;
    } dates[] = {
        {"dddd, MMMM d, yyyy", "MMMM d, yyyy"},
        {"dddd d MMMM yyyy", "d MMMM yyyy"},
        {"dddd, d. MMMM yyyy", "d. MMMM yyyy"},
        {"d MMMM yyyy", "d MMMM yyyy"},
        {"dddd, d 'de' MMMM 'de' yyyy", "d 'de' MMMM 'de' yyyy"},
        {"yyyy'年'M'月'd'日' dddd", "yyyy'年'M'月'd'日'"},
        {"ddd, dd.MM.yyyy", "dd.MM.yyyy"},
    };
    for (const auto &c : dates)
        EXPECT_EQ(KeywordFormat::withoutWeekday(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.expected))
            << c.pattern;
    const struct
    {
        const char *pattern, *expected;
    } times[] = {
        {"h:mm:ss AP t", "h:mm:ss AP"}, {"HH:mm:ss t", "HH:mm:ss"},   {"HH:mm:ss tttt", "HH:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},     {"h:mm:ss AP", "h:mm:ss AP"},
    };
    for (const auto &c : times)
        EXPECT_EQ(KeywordFormat::withoutTimeZone(c.pattern), QString(c.expected)) << c.pattern;
}

TEST(KeywordFormat, DatesTimesAndNumbers)
{
    KeywordFormat::setLongDateFormat("MMMM d, yyyy");
    KeywordFormat::setLongTimeFormat("h:mm:ss AP");
    EXPECT_EQ(KeywordFormat::formatLongDate(QDate(2026, 12, 12)), "December 12, 2026");
    // An invalid date or time formats as an empty string rather than a placeholder.
    EXPECT_EQ(KeywordFormat::formatLongDate(QDate()), "");
    EXPECT_EQ(KeywordFormat::formatLongTime(QTime(9, 5, 7)), "9:05:07 AM");
    EXPECT_EQ(KeywordFormat::formatLongTime(QTime(23, 59, 0)), "11:59:00 PM");
    EXPECT_EQ(KeywordFormat::formatLongTime(QTime()), "");
    KeywordFormat::setLongDateFormat(QString());
    KeywordFormat::setLongTimeFormat(QString());
    // With no format set, the long date falls back to a non-empty default that has no weekday.
    EXPECT_FALSE(KeywordFormat::longDateFormat().isEmpty());
    EXPECT_FALSE(KeywordFormat::longDateFormat().contains("ddd"));
    EXPECT_FALSE(KeywordFormat::formatLongDate(QDate(2026, 12, 12)).isEmpty());

    const struct
    {
        double value;
        const char *expected;
    } numbers[] = {
        {12.5, "12.5"},
        {3, "3"},
        {-0.25, "-0.25"},
        {1000000, "1000000"},
        {0, "0"},
        {-0.0, "0"},
        {123456789.12, "123456789.12"},
        {0.1 + 0.2, "0.3"},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(KeywordFormat::formatNumber(c.value), QString(c.expected)) << c.value;
}

// The letters an installation delivers, each joined with the practice's header and footer as a
// new letter is, merged for an account of the group "Working": every keyword they use is known
// and gets the account's value, and the letter keeps its paragraphs and formats.
TEST_F(MergeEngineTest, DeliveredLettersMergeWithTheAccountsValuesAndKeepTheirFormatting)
{
    qmktest::TempFolder folder;
    // A data folder made like a new installation's; the password hash does not matter to merging.
    qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(folder.path(), "not-a-real-hash");
    MergeTables t(folder.path(), "Working");
    addFullAccount(t);
    // The group is found by name only to read its DEFPROVIDE flag; the cursor then goes back to
    // the order tag, where a load expects it.
    t.groups.setCurrentTag("ACTGRPNAME");
    ASSERT_TRUE(t.groups.findKey({"Working"}));
    const bool useDefaultProvider = t.groups.boolean("DEFPROVIDE");
    t.groups.setCurrentTag("ACTGRPORD");
    t.load("A-1001", "Working", useDefaultProvider);

    // The provider comes from the practice's settings or the group's row, as delivered.
    t.config.first();
    // The group's row is found again because the load leaves the groups cursor on whichever row it
    // last found.
    t.groups.setCurrentTag("ACTGRPNAME");
    ASSERT_TRUE(t.groups.findKey({"Working"}));
    const dbf::Table &provider = useDefaultProvider ? t.config : t.groups;
    QMap<QString, QString> expected;
    for (const auto &[caption, value] : fullAccountValues())
        expected[caption] = value;
    const auto providerText = [&](const char *field) { return provider.text(field); };
    expected["Provider Number"] = providerText("NUMBER");
    expected["Provider Name"] = providerText("NAME");
    // The same joining rule the engine uses: ADDRESS1, then each filled later line after "\n".
    QString address = providerText("ADDRESS1");
    for (const char *line : {"ADDRESS2", "ADDRESS3"})
        if (!providerText(line).isEmpty())
            address += "\n" + providerText(line);
    expected["Provider Address"] = address;
    expected["Provider City"] = providerText("CITY");
    expected["Provider State"] = providerText("STATE");
    expected["Provider Zip"] = providerText("ZIP");
    expected["Provider Phone"] = providerText("PHONE");
    expected["Provider Fax"] = providerText("FAX");
    ASSERT_FALSE(expected["Provider Name"].isEmpty());
    // Header and footer wrap every letter, as a new letter is built, so their keywords are merged
    // and checked as well.
    const QByteArray header = t.config.memoBytes("HEADER");
    const QByteArray footer = t.config.memoBytes("FOOTER");

    dbf::Table letters;
    letters.open(folder.path() + "MasterLetters.dbf");
    int letterCount = 0;
    for (letters.first(); !letters.eof(); letters.next()) {
        const std::string name = letters.text("LETTERNAME").toStdString();
        QTextDocument doc;
        QTextCursor cursor(&doc);
        richtext::Memo::insert(cursor, header);
        richtext::Memo::insert(cursor, letters.memoBytes("LETTER"));
        richtext::Memo::insert(cursor, footer);
        doc.setModified(false);

        // Every caption the joined letter uses must be a known keyword, or merging would leave its
        // token in place.
        const QStringList used = richtext::KeywordReplacer::captions(&doc);
        EXPECT_FALSE(used.isEmpty()) << name;
        for (const QString &caption : used)
            EXPECT_NE(MergeEngine::KeywordSlot(caption), 0) << name << ": " << caption.toStdString();
        struct Look
        {
            QTextBlockFormat block;
            QTextCharFormat first;
            QString text;
        };
        // Snapshot of each paragraph's block format, the format of its first character and its
        // text, to compare after merging.
        QList<Look> before;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            before.append({b.blockFormat(), b.begin().fragment().charFormat(), b.text()});

        EXPECT_GT(engine().MergeDocument(&doc), 0) << name;
        EXPECT_FALSE(doc.isModified()) << name;
        const QString text = plain(doc);
        EXPECT_FALSE(text.contains("[~")) << name;
        // Each caption's expected value must appear in the merged text, with provider keywords
        // taken from the row the account's group really uses.
        for (const QString &caption : used)
            EXPECT_TRUE(text.contains(expected.value(caption))) << name << ": " << caption.toStdString();

        // Merging must not add or remove paragraphs, even where a value has line breaks.
        ASSERT_EQ(doc.blockCount(), before.size()) << name;
        int i = 0;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++i) {
            EXPECT_EQ(b.blockFormat(), before[i].block) << name << " paragraph " << i;
            // Empty paragraphs are skipped because they have no first fragment to read a format
            // from.
            if (!before[i].text.isEmpty()) {
                EXPECT_EQ(b.begin().fragment().charFormat(), before[i].first)
                    << name << " paragraph " << i << ": " << b.text().toStdString();
            }
        }

        // Stored and opened again, the merged letter reads the same.
        QTextDocument reread;
        // Memo save and load round trip: the merged letter must read the same once stored.
        richtext::Memo::load(richtext::Memo::save(&doc), &reread);
        EXPECT_EQ(plain(reread), text) << name;
        ++letterCount;
    }
    // Checks that the loop really ran over the installation's letters, not over a nearly empty
    // table.
    EXPECT_GT(letterCount, 10);
}
