#include "accounts/AccountLists.h"
#include "accounts/AccountSearchKeys.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"
#include "SortOrderAccounts.h"

#include <gtest/gtest.h>

using accounts::AccountLists;
using accounts::AccountSearchKeys;

namespace {

// Dates are typed in the short date format; the cases are written for month/day/year.
class ShortDateFormat
{
public:
    ShortDateFormat() { qmk::DateFormat::setShortFormat(QStringLiteral("M/d/yyyy")); }
    ~ShortDateFormat() { qmk::DateFormat::setShortFormat(QString()); }
};

struct KeyCase
{
    dbf::FieldType type;
    const char *typed;
    QVariant expected; // invalid: no key
};

TEST(AccountSearchKeysTest, TypedTextBecomesAValueOfTheOrdersField)
{
    const ShortDateFormat format;
    const KeyCase cases[] = {
        {dbf::FieldType::Numeric, "$1,234.50", 1234.5},
        {dbf::FieldType::Numeric, "(45)", -45.0},
        {dbf::FieldType::Numeric, "700", 700.0},
        // Nothing numeric typed yet searches from the smallest amount.
        {dbf::FieldType::Numeric, "$", 0.0},
        {dbf::FieldType::Date, "5/1/2026", QDate(2026, 5, 1)},
        {dbf::FieldType::Date, "12/31/1999", QDate(1999, 12, 31)},
        {dbf::FieldType::Date, "13/45/2026", QVariant()},
        {dbf::FieldType::Date, "soon", QVariant()},
        // A number typed into a text order is text: "700" must not become 700.0.
        {dbf::FieldType::Character, "700", QStringLiteral("700")},
        {dbf::FieldType::Character, "Bak", QStringLiteral("Bak")},
        {dbf::FieldType::Character, "5/1/2026", QStringLiteral("5/1/2026")},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QVariant> key = AccountSearchKeys::keyFor(c.type, QString::fromLatin1(c.typed));
        if (!c.expected.isValid()) {
            EXPECT_FALSE(key.has_value());
            continue;
        }
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->typeId(), c.expected.typeId());
        EXPECT_EQ(*key, c.expected);
    }
}

using qmktest::kSortOrderAccounts;

class AccountSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qmktest::copyInstalledDataFolder(dir.path()));
        accounts.open(dir.file(QStringLiteral("Working_Accounts.dbf")));
        for (const qmktest::SortOrderAccount &a : kSortOrderAccounts) {
            qmktest::appendSortOrderAccount(accounts, a);
        }
    }

    // Puts the cursor on an account in the given order.
    void standOn(const QString &tag, const QString &number)
    {
        accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
        ASSERT_TRUE(accounts.findKey({number}));
        const dbf::Bookmark mark = accounts.bookmark();
        accounts.setCurrentTag(tag);
        ASSERT_TRUE(accounts.gotoBookmark(mark));
    }

    const ShortDateFormat format;
    qmktest::TempFolder dir;
    dbf::Table accounts;
};

struct SeekCase
{
    const char *order; // a caption of the sort list
    const char *typed;
    bool found;
    const char *account; // where the cursor ends up
};

TEST_F(AccountSearchTest, EachOrderFindsTheNearestAccountForWhatIsTyped)
{
    const SeekCase cases[] = {
        {"Account Name", "Bak", true, "A200"},
        {"Account Name", "Dz", true, "A500"},
        {"Account Number", "A35", true, "A400"},
        {"Follow-up Date", "3/15/2026", true, "A100"},
        {"Follow-up Date", "1/1/2026", true, "A400"},
        // Past the last follow-up date: the last account in that order.
        {"Follow-up Date", "1/1/2030", true, "A300"},
        // Not a date: the cursor stays on the account it stood on.
        {"Follow-up Date", "13/45/2026", false, "A300"},
        {"Primary Carrier", "C", true, "A300"},
        {"Total Charges", "$350", true, "A400"},
        {"Total Charges", "1,000", true, "A100"},
        {"Discharge Date", "10/1/2025", true, "A200"},
        {"Account Status", "4", true, "A200"},
        {"Assigned User", "003", true, "A200"},
        // After the last user number: the last account in that order.
        {"Assigned User", "01", true, "A400"},
    };
    for (const SeekCase &c : cases) {
        const QString order = QString::fromLatin1(c.order);
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(order, QString::fromLatin1(c.typed)).toStdString());
        const int position = AccountLists::sortCaptions().indexOf(order);
        ASSERT_GE(position, 0);
        standOn(AccountLists::sortTag(position), QStringLiteral("A300"));
        EXPECT_EQ(AccountSearchKeys::seekNearest(accounts, QString::fromLatin1(c.typed)), c.found);
        EXPECT_FALSE(accounts.eof());
        EXPECT_EQ(accounts.text(QStringLiteral("ACTNUMBER")), QString::fromLatin1(c.account));
        EXPECT_EQ(accounts.currentTag(), AccountLists::sortTag(position));
    }
}

} // namespace
