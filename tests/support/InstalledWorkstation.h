#pragma once

// A workstation whose QMK.INI points at a fresh copy of an installation's data folder, with the
// program-wide state reset around each test and the dialog seam scripted.
// Only for test binaries that link the core layer.

#include "core/AppState.h"
#include "core/SharedTables.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

namespace qmktest {

// Base is ::testing::Test, or ::testing::TestWithParam<T> for a table of cases.
template <typename Base = ::testing::Test> class InstalledWorkstation : public Base
{
protected:
    void SetUp() override
    {
        qmk::appState().reset();
        qmk::SharedTables::instance().closeAll();
        folder = tmp.path() + QStringLiteral("Data/");
        ASSERT_TRUE(copyInstalledDataFolder(folder));
        ini::IniFile(qmkIni.path()).writeString(QStringLiteral("Path"), QStringLiteral("DataPath"), folder);
    }
    void TearDown() override
    {
        qmk::SharedTables::instance().closeAll();
        qmk::appState().reset();
    }

    TempFolder tmp;
    TempIni qmkIni;
    ui::ScriptedDialogs dialogs;
    QString folder;
};

} // namespace qmktest
