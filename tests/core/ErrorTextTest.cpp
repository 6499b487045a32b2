#include "core/ErrorText.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/Table.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kLocked = QStringLiteral("This account is being changed at another workstation.");

// Only a lock held elsewhere is told as one; every other failure shows its own message.
TEST(ErrorText, OnlyALockConflictIsToldAsOne)
{
    const dbf::DbfError lock =
        dbf::DbfError::lockConflict("/d/A_Accounts.dbf", "record 3 is locked by another user");
    const dbf::DbfError damaged("/d/A_Accounts.dbf", "not a dBASE table (the header is cut short)");
    const std::runtime_error other("disk full");
    EXPECT_EQ(qmk::ErrorText::forUser(lock, kLocked), kLocked);
    EXPECT_EQ(qmk::ErrorText::forUser(damaged, kLocked),
              QStringLiteral("/d/A_Accounts.dbf: not a dBASE table (the header is cut short)"));
    EXPECT_EQ(qmk::ErrorText::forUser(other, kLocked), QStringLiteral("disk full"));
    try {
        throw 42;
    } catch (...) {
        EXPECT_EQ(qmk::ErrorText::current(), QStringLiteral("An unexpected error occurred."));
    }
}

// What the engine really raises: a row another cursor holds is a lock conflict; a damaged table
// is not.
// Under a line that names the table, the engine's cause alone when it failed on that table, its
// whole message (naming the other file) when it failed on another one.
TEST(ErrorText, ACauseUnderALineNamingTheFileDoesNotNameItAgain)
{
    const dbf::DbfError onTable("/d/A_Accounts.dbf", "the table file does not exist");
    const dbf::DbfError onIndex("/d/A_Accounts.mdx", "the index is damaged");
    const dbf::DbfError spelledApart("/d/./A_Accounts.dbf", "the table file does not exist");
    const std::runtime_error other("disk full");
    // clang-format off
    const struct { const std::exception &e; const char *shown; } cases[] = {
        {onTable, "the table file does not exist"},
        {onIndex, "/d/A_Accounts.mdx: the index is damaged"},
        {spelledApart, "the table file does not exist"},
        {other, "disk full"},
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(qmk::ErrorText::causeFor(c.e, QStringLiteral("/d/A_Accounts.dbf")), QString::fromUtf8(c.shown));
}

TEST(ErrorText, TheEnginesOwnFailuresAreToldApart)
{
    qmktest::TempFolder tmp;
    const QString path = tmp.path() + QStringLiteral("t.dbf");
    dbf::Table::create(path, {dbf::FieldDef{QStringLiteral("NAME"), dbf::FieldType::Character, 10, 0}});
    dbf::Table a, b;
    a.open(path);
    a.append();
    a.setText(QStringLiteral("NAME"), QStringLiteral("x"));
    a.post();
    a.first();
    a.edit();
    b.open(path);
    b.first();
    try {
        b.edit();
        FAIL() << "a held row was edited twice";
    } catch (const std::exception &e) {
        EXPECT_TRUE(qmk::ErrorText::isLockConflict(e)) << e.what();
        EXPECT_EQ(qmk::ErrorText::forUser(e, kLocked), kLocked);
    }
    a.cancel();
    a.close();
    b.close();
    QFile(path).resize(20);
    dbf::Table c;
    try {
        c.open(path);
        FAIL() << "a damaged table opened";
    } catch (const std::exception &e) {
        EXPECT_FALSE(qmk::ErrorText::isLockConflict(e));
        EXPECT_TRUE(qmk::ErrorText::forUser(e, kLocked).startsWith(path)) << e.what();
    }
}

} // namespace
