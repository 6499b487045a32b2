#pragma once

#include "core/AppState.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

namespace qmktest {

// A copy of an installed data folder as the program's data folder (`dir`), with dates written
// month first, for the import and export tests.
class ExchangeDataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(copyInstalledDataFolder(folder.path() + "data"));
        dir = folder.path() + "data/";
        qmk::appState().reset();
        qmk::appState().setDataFolder(dir);
        qmk::DateFormat::setShortFormat(QStringLiteral("MM/dd/yyyy"));
    }
    void TearDown() override
    {
        qmk::DateFormat::setShortFormat(QString());
        qmk::appState().reset();
    }

    // Deletes every row of a table in the data folder (the groups start with a placeholder account).
    void deleteAllRows(const QString &table)
    {
        dbf::Table t;
        t.open(dir + table);
        for (t.first(); !t.eof(); t.first())
            t.deleteRecord();
    }

    TempFolder folder;
    ui::ScriptedDialogs dialogs;
    QString dir;
};

} // namespace qmktest
