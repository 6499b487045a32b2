#pragma once

#include "core/AppState.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "support/InstalledDataFolder.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// Works on a copy of an installed data folder, signed on as the user of that number in the
// group "Working", with the group list and the carriers open in the orders the batch letter
// windows read them.
inline void useBatchDataFolder(const QString &folder, const QString &userNo)
{
    ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder));
    qmk::appState().CurrentUserNo = userNo;
    qmk::appState().setCurrentGroupName(QStringLiteral("Working"));
    auto &shared = qmk::SharedTables::instance();
    ASSERT_TRUE(qmk::OpenDataTable(shared.TblAccountGroups, QStringLiteral("AccountGroups.dbf")));
    ASSERT_TRUE(qmk::OpenDataTable(shared.TblCarriers, QStringLiteral("Carriers.dbf")));
    shared.TblAccountGroups.setCurrentTag(QStringLiteral("ACTGRPORD"));
    shared.TblCarriers.setCurrentTag(QStringLiteral("NAME"));
}

} // namespace
