#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/MenuAccess.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

QString menuAdminHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword(QStringLiteral("x"));
    return hash;
}

// A data folder of a new installation, with the main window's Menu cursor open on it.
class MenuAccessCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::appState().reset();
        qmk::SharedTables::instance().closeAll();
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(folder.path(), menuAdminHash());
        qmk::appState().setDataFolder(folder.path());
        ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblMenu, QStringLiteral("Menu.dbf")));
        // Another workstation's cursor: what it stores must count at the very next check.
        other.open(folder.path() + QStringLiteral("Menu.dbf"));
        other.setCurrentTag(QStringLiteral("KEY"));
    }
    void TearDown() override
    {
        other.close();
        qmk::SharedTables::instance().closeAll();
        qmk::appState().reset();
    }

    // Gives the key a row with the level, or removes its row (nullopt).
    void setKeyLevel(const QString &key, std::optional<int> level)
    {
        const bool found = other.findKey({key});
        if (!level) {
            if (found)
                other.deleteRecord();
            return;
        }
        if (found) {
            other.edit();
        } else {
            other.append();
            other.setText(QStringLiteral("MENU_KEY"), key);
            other.setText(QStringLiteral("MENU_DESC"), QStringLiteral("Maintain Denial Types"));
            other.setInteger(QStringLiteral("MENU_USED"), key.toInt());
        }
        other.setInteger(QStringLiteral("MENU_ACCES"), *level);
        qmk::SharedTables::postAndFlush(other);
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
    dbf::Table other;
};

TEST_F(MenuAccessCheck, LevelAgainstTheKeysRow)
{
    struct Case
    {
        int userLevel;
        const char *key;
        std::optional<int> rowLevel; // nullopt: the key has no row
        bool allowed;
    };
    const Case cases[] = {
        {10, "2", 10, true},
        {10, "2", 11, true}, // level 10 passes even a row that asks for more
        {5, "3", 6, false},
        {5, "3", 5, true},
        {5, "3", 4, true},
        {1, "1", 2, false},
        {9, "10", 10, false},
        // "14" before the conversion adds its row passes; after, it is checked.
        {1, "14", std::nullopt, true},
        {1, "14", 1, true},
        {2, "14", 3, false},
        {1, "99", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.userLevel << " key " << c.key);
        setKeyLevel(QLatin1String(c.key), c.rowLevel);
        qmk::appState().CurrentUserLevel = c.userLevel;
        dialogs.clear();
        EXPECT_EQ(qmk::MenuAccess::CheckMenuAccess(QLatin1String(c.key)), c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(dialogs.messageTexts().isEmpty());
        } else {
            ASSERT_EQ(dialogs.messageTexts(),
                      QStringList{"You do not have the required access level for this option."});
            EXPECT_EQ(dialogs.calls().front().box, ui::BoxKind::Information);
        }
    }
}

TEST_F(MenuAccessCheck, KeysAreMatchedExactly)
{
    // Without a row of its own, "1" passes: the row of "10" is not its row.
    setKeyLevel(QStringLiteral("1"), std::nullopt);
    setKeyLevel(QStringLiteral("10"), 9);
    qmk::appState().CurrentUserLevel = 3;
    EXPECT_TRUE(qmk::MenuAccess::CheckMenuAccess(QStringLiteral("1")));
    EXPECT_FALSE(qmk::MenuAccess::CheckMenuAccess(QStringLiteral("10")));
}

// A command guarded the way every data-changing command is: check first, return at once on refusal.
bool deleteGroupCommand(const QString &group)
{
    if (!qmk::MenuAccess::CheckMenuAccess(QStringLiteral("2")))
        return false;
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    groups.setCurrentTag(QString());
    for (groups.first(); !groups.eof(); groups.next()) {
        if (groups.text(QStringLiteral("ACTGRPNAME")).compare(group, Qt::CaseInsensitive) == 0) {
            groups.deleteRecord();
            groups.flush();
            return true;
        }
    }
    return false;
}

TEST_F(MenuAccessCheck, RefusedCommandLeavesTheDataAsItWas)
{
    ASSERT_TRUE(
        qmk::OpenDataTable(qmk::SharedTables::instance().TblAccountGroups, QStringLiteral("AccountGroups.dbf")));
    const QString path = qmk::SharedTables::instance().TblAccountGroups.path();
    auto bytes = [&path]() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());

    setKeyLevel(QStringLiteral("2"), 9);
    qmk::appState().CurrentUserLevel = 8;
    EXPECT_FALSE(deleteGroupCommand(QStringLiteral("Working")));
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{qmk::MenuAccess::refusalMessage()});

    // The same command at the row's level does change the table.
    qmk::appState().CurrentUserLevel = 9;
    EXPECT_TRUE(deleteGroupCommand(QStringLiteral("Working")));
    EXPECT_NE(bytes(), before);
}

} // namespace
