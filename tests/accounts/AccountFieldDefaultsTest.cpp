/*
 * Tests the two steps of AccountFieldDefaults. copyOnLeaving turns the name of the field just left
 * into an optional target and source pair, and applies checks that pair against a row that is
 * being edited. The first test runs a table of names through copyOnLeaving alone. The second opens
 * Working_Accounts.dbf from a copied installed data folder and, for each case, appends a row,
 * writes the target and source values, asks applies, and cancels the row.
 */
#include "accounts/AccountFieldDefaults.h"
#include "platform/dbf/Table.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using accounts::AccountFieldDefaults;

namespace {

// One expected answer from copyOnLeaving: the field left, and the target and source it should
// name, both null when no copy is expected.
struct LeaveCase
{
    const char *left;
    const char *target; // nullptr: leaving the field fills nothing in
    const char *source;
};

TEST(AccountFieldDefaultsTest, LeavingAFieldNamesTheFieldItFillsIn)
{
    const LeaveCase cases[] = {
        {"PATNAME", "RESPPARTY", "PATNAME"},
        {"PATPHONE", "RESPPHONE", "PATPHONE"},
        // Any of the account's dates gives the discharge date the admission date.
        {"ADMITDATE", "DISCGDATE", "ADMITDATE"},
        {"DISCGDATE", "DISCGDATE", "ADMITDATE"},
        {"POLICY1EFF", "DISCGDATE", "ADMITDATE"},
        {"POLICY1DAT", "DISCGDATE", "ADMITDATE"},
        {"POLICY2EFF", "DISCGDATE", "ADMITDATE"},
        {"POLICY2DAT", "DISCGDATE", "ADMITDATE"},
        {"POLICY3EFF", "DISCGDATE", "ADMITDATE"},
        {"POLICY3DAT", "DISCGDATE", "ADMITDATE"},
        {"MISCDATE", "DISCGDATE", "ADMITDATE"},
        // The filled-in fields themselves, and fields with no companion, fill nothing in.
        {"RESPPARTY", nullptr, nullptr},
        {"RESPPHONE", nullptr, nullptr},
        {"PATADDRESS", nullptr, nullptr},
        {"TOTALCHGS", nullptr, nullptr},
        {"FUDATE", nullptr, nullptr},
        {"PLACEDATE", nullptr, nullptr},
        {"POLICY1CAR", nullptr, nullptr},
        {"POLICY1", nullptr, nullptr},
    };
    for (const LeaveCase &c : cases) {
        // All cases share one loop, so the trace labels each failure with the field that was left.
        SCOPED_TRACE(c.left);
        const auto copy = AccountFieldDefaults::copyOnLeaving(QString::fromLatin1(c.left));
        if (!c.target) {
            EXPECT_FALSE(copy.has_value());
            continue;
        }
        // Asserting here stops the test before the dereferences below could read an empty
        // optional.
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(copy->target, QString::fromLatin1(c.target));
        EXPECT_EQ(copy->source, QString::fromLatin1(c.source));
    }
}

// Values to put in a mapping's target and source fields, and whether applies should then report
// that the copy is due.
struct RowCase
{
    const char *what;
    const char *left;
    QVariant target; // invalid: blank
    // An invalid source likewise leaves the source blank, as in the "neither named" and "not
    // admitted yet" cases.
    QVariant source;
    bool applies;
};

// Checked against an account's edit buffer, as the window asks while the user types.
TEST(AccountFieldDefaultsTest, OnlyABlankFieldTakesAValueAndOnlyFromAFilledOne)
{
    qmktest::TempFolder dir;
    ASSERT_TRUE(qmktest::copyInstalledDataFolder(dir.path()));
    dbf::Table account;
    account.open(dir.file(QStringLiteral("Working_Accounts.dbf")));
    const RowCase cases[] = {
        {"party blank, patient named", "PATNAME", QVariant(), QStringLiteral("Adams, Ann"), true},
        {"party named already", "PATNAME", QStringLiteral("Adams, Bob"), QStringLiteral("Adams, Ann"), false},
        {"neither named", "PATNAME", QVariant(), QVariant(), false},
        {"party phone blank", "PATPHONE", QVariant(), QStringLiteral("555-0100"), true},
        {"party phone given", "PATPHONE", QStringLiteral("555-0199"), QStringLiteral("555-0100"), false},
        {"discharge blank, admitted", "POLICY2EFF", QVariant(), QDate(2026, 1, 15), true},
        {"discharge given", "ADMITDATE", QDate(2026, 1, 20), QDate(2026, 1, 15), false},
        {"not admitted yet", "MISCDATE", QVariant(), QVariant(), false},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The fields to write come from copyOnLeaving, so each case also proves the left field has
        // a mapping; for example, "POLICY2EFF" writes DISCGDATE and ADMITDATE.
        const auto copy = AccountFieldDefaults::copyOnLeaving(QString::fromLatin1(c.left));
        ASSERT_TRUE(copy.has_value());
        // A fresh appended row for each case keeps values written by an earlier case out of this
        // one.
        account.append();
        account.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("T1"));
        account.setValue(copy->target, c.target);
        account.setValue(copy->source, c.source);
        EXPECT_EQ(AccountFieldDefaults::applies(account, *copy), c.applies);
        // Cancelling drops the appended row, so no case's row is ever posted to the table.
        account.cancel();
    }
}

} // namespace
