/*
 * Tests AccountListLoader's static readers for pick lists. These cover carrier rows, user and
 * denial-type choices, status and priority code entries, and custom field names with their
 * captions. Fixture tests work on a copy of the installed data folder, which may already hold
 * rows. The assertions therefore look for the rows a test adds, not for exact lists.
 */
#include "accounts/AccountListLoader.h"
#include "platform/dbf/Table.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using accounts::AccountListLoader;

namespace {

class AccountListLoaderTest : public ::testing::Test
{
protected:
    // Each test gets its own copy of the installed folder, so rows it writes do not reach other
    // tests.
    void SetUp() override { ASSERT_TRUE(qmktest::copyInstalledDataFolder(dir.path())); }

    QString file(const QString &name) const { return dir.file(name); }

    qmktest::TempFolder dir;
};

TEST_F(AccountListLoaderTest, CarriersComeInNameOrderAndTheTableKeepsItsOwn)
{
    struct Carrier
    {
        const char *key, *name, *misc1, *misc2, *phone;
    };
    // Key order and name order differ, so a list read in the wrong order shows.
    const Carrier carriers[] = {
        {"AAA", "Zenith Mutual", "z1", "z2", "555-0001"},
        {"BBB", "Acme Health", "a1", "", "555-0002"},
        {"CCC", "Midstate Blue", "", "m2", ""},
    };
    dbf::Table table;
    table.open(file(QStringLiteral("Carriers.dbf")));
    for (const Carrier &c : carriers) {
        table.append();
        table.setText(QStringLiteral("CARRIER"), QString::fromLatin1(c.key));
        table.setText(QStringLiteral("NAME"), QString::fromLatin1(c.name));
        table.setText(QStringLiteral("MISC1"), QString::fromLatin1(c.misc1));
        table.setText(QStringLiteral("MISC2"), QString::fromLatin1(c.misc2));
        table.setText(QStringLiteral("PHONE"), QString::fromLatin1(c.phone));
        table.post();
    }
    // A key tag is set, so the test can check that carrierRows leaves the table on it after
    // reading in name order.
    table.setCurrentTag(QStringLiteral("CARRIER"));

    // Each row holds name, key, misc1, misc2 and phone, with empty fields as empty strings. The
    // expected list is in name order even though the keys run the other way.
    const QList<QStringList> rows = AccountListLoader::carrierRows(table);
    const QList<QStringList> expected = {
        {QStringLiteral("Acme Health"), QStringLiteral("BBB"), QStringLiteral("a1"), QString(),
         QStringLiteral("555-0002")},
        {QStringLiteral("Midstate Blue"), QStringLiteral("CCC"), QString(), QStringLiteral("m2"), QString()},
        {QStringLiteral("Zenith Mutual"), QStringLiteral("AAA"), QStringLiteral("z1"), QStringLiteral("z2"),
         QStringLiteral("555-0001")},
    };
    // The delivered carriers list may hold rows of its own; ours must come in this order among them.
    QList<QStringList> ours;
    // Every row must have five columns. Only the three keys added here are kept for comparison.
    for (const QStringList &r : rows) {
        ASSERT_EQ(r.size(), 5);
        if (r[1] == QLatin1String("AAA") || r[1] == QLatin1String("BBB") || r[1] == QLatin1String("CCC"))
            ours << r;
    }
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(table.currentTag(), QStringLiteral("CARRIER"));
}

// The users and denial types are read from the shared table while it is open, with its cursor put
// back, and from the file while it is closed; a table that cannot be read gives an empty list.
TEST_F(AccountListLoaderTest, UsersAndDenialTypesComeFromTheSharedTableOrTheFile)
{
    {
        dbf::Table users;
        users.open(file(QStringLiteral("users.dbf")));
        users.append();
        users.setText(QStringLiteral("EMPMSNUM"), QStringLiteral("007"));
        users.setText(QStringLiteral("EMPNAME"), QStringLiteral("Bond, Jane"));
        users.post();
        dbf::Table types;
        types.open(file(QStringLiteral("DenialTypes.dbf")));
        types.append();
        types.setInteger(QStringLiteral("DENIALNO"), 42);
        types.setText(QStringLiteral("DENIALDESC"), QStringLiteral("Timely filing"));
        types.post();
    }
    const struct
    {
        const char *what;
        const char *file;
        // Both loaders share the signature (table, path), so one loop can test them.
        QList<AccountListLoader::Choice> (*load)(dbf::Table &, const QString &);
        const char *text;
        const char *value;
    } lists[] = {
        {"users", "users.dbf", &AccountListLoader::userChoices, "Bond, Jane", "007"},
        {"denial types", "DenialTypes.dbf", &AccountListLoader::denialChoices, "Timely filing", "42"},
    };
    const auto contains = [](const QList<AccountListLoader::Choice> &choices, const char *text,
                             const char *value) {
        for (const AccountListLoader::Choice &c : choices)
            if (c.text == QLatin1String(text) && c.value == QLatin1String(value))
                return true;
        return false;
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.what);
        const QString path = file(QString::fromLatin1(l.file));

        // A closed table with a valid path: the list is read from the file, and the table is left
        // closed.
        dbf::Table closed;
        const QList<AccountListLoader::Choice> fromFile = l.load(closed, path);
        EXPECT_TRUE(contains(fromFile, l.text, l.value));
        EXPECT_FALSE(closed.isOpen());

        dbf::Table shared;
        shared.open(path);
        shared.last(); // not where reading the list leaves a cursor
        const dbf::Bookmark mark = shared.bookmark();
        // The path points nowhere. Any rows returned can only have come from the open table.
        const QList<AccountListLoader::Choice> fromShared = l.load(shared, QStringLiteral("/nonexistent/x.dbf"));
        EXPECT_EQ(fromShared.size(), fromFile.size());
        EXPECT_TRUE(contains(fromShared, l.text, l.value));
        EXPECT_EQ(shared.bookmark(), mark);

        dbf::Table none;
        // A table that is not open, with a file that does not exist, gives an empty list.
        EXPECT_TRUE(l.load(none, file(QStringLiteral("missing.dbf"))).isEmpty());
    }
}

TEST(AccountListLoaderCodes, StatusAndPriorityEntriesGiveNameAndNumber)
{
    // Each entry is a name, a tab and a number. The number is trimmed, so "\t 12" gives 12. With
    // no tab or a non-numeric part, the value is "0" and the text is the name.
    const struct
    {
        const char *entry;
        const char *text;
        const char *value;
    } cases[] = {
        {"Open\t1", "Open", "1"},
        {"Appealed\t 12", "Appealed", "12"},
        {"No number", "No number", "0"},
        {"Odd\tx", "Odd", "0"},
    };
    QStringList entries;
    for (const auto &c : cases)
        entries << QString::fromLatin1(c.entry);
    const QList<AccountListLoader::Choice> choices = AccountListLoader::codeChoices(entries);
    // One choice per entry, in the entries' order.
    ASSERT_EQ(choices.size(), int(std::size(cases)));
    for (int i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(cases[i].entry);
        EXPECT_EQ(choices[i].text, QString::fromLatin1(cases[i].text));
        EXPECT_EQ(choices[i].value, QString::fromLatin1(cases[i].value));
    }
}

TEST_F(AccountListLoaderTest, CustomFieldsAreFieldsOfTheGroupAndTheirCaptionsComeFromTheConfiguration)
{
    dbf::Table fields;
    fields.open(file(QStringLiteral("Working_Fields.dbf")));
    dbf::Table config;
    config.open(file(QStringLiteral("config.dbf")));
    // Eighteen distinct names, each a real field of the group's fields table.
    QStringList custom = AccountListLoader::customFields();
    EXPECT_EQ(custom.size(), 18);
    EXPECT_EQ(custom.removeDuplicates(), 0);
    for (const QString &field : custom) {
        SCOPED_TRACE(field.toStdString());
        EXPECT_TRUE(fields.hasField(field));
    }

    // STRING2 gets a caption and NUM4 is cleared. LONG5 has no caption column in the
    // configuration, so it also yields an empty caption.
    config.first();
    config.edit();
    config.setText(QStringLiteral("STRING2"), QStringLiteral("Employer ID"));
    config.setText(QStringLiteral("NUM4"), QString());
    config.post();
    const struct
    {
        const char *field;
        const char *caption;
    } captions[] = {
        {"STRING2", "Employer ID"},
        {"NUM4", ""},
        // A name the configuration does not have stays unlabelled.
        {"LONG5", ""},
    };
    for (const auto &c : captions) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(AccountListLoader::customFieldCaption(config, QString::fromLatin1(c.field)),
                  QString::fromLatin1(c.caption));
    }

    // A configuration without its row labels nothing.
    config.deleteRecord();
    EXPECT_TRUE(config.isEmpty());
    EXPECT_EQ(AccountListLoader::customFieldCaption(config, QStringLiteral("STRING2")), QString());
}

} // namespace
