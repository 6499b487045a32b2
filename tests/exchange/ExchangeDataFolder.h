#pragma once

#include "core/AppState.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace qmktest {

// Deletes every row of a table.
inline void deleteAllRows(const QString &path)
{
    dbf::Table t;
    t.open(path);
    for (t.first(); !t.eof(); t.first())
        t.deleteRecord();
}

// Writes a file to import and gives its path back.
inline QString writeImportFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

// The account numbers of an accounts table, in number order.
inline QStringList accountNumbersInOrder(const QString &accountsFile)
{
    dbf::Table t;
    t.open(accountsFile);
    t.setCurrentTag("ACTNUMBER");
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.text("ACTNUMBER");
    return out;
}

// Empties a group of a data folder: its accounts, their user fields and their notes.
inline void emptyGroupTables(const QString &dataFolder, const QString &group)
{
    for (const char *suffix : {"_Accounts", "_Fields", "_Notes"})
        deleteAllRows(dataFolder + group + suffix + ".dbf");
}

// A copy of an installed data folder as the program's data folder (`dir`), with dates written
// month first, for the import and export tests.
class ExchangeDataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = folder.path() + "data/";
        ASSERT_NO_FATAL_FAILURE(useInstalledDataFolderCopy(dir));
        qmk::DateFormat::setShortFormat(QStringLiteral("MM/dd/yyyy"));
    }
    void TearDown() override
    {
        qmk::DateFormat::setShortFormat(QString());
        qmk::appState().reset();
    }

    TempFolder folder;
    ui::ScriptedDialogs dialogs;
    QString dir;
};

} // namespace qmktest
