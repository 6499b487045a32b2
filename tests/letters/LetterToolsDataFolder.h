#pragma once

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Makes a fresh installation data folder in the temporary folder and works on it.
// No one signs in, so the administrator's password hash is a stand-in.
inline void useFreshDataFolder(const qmktest::TempFolder &folder)
{
    qmk::DataFolderMaker(qmktest::sourcePath("data"))
        .makeWithPasswordHash(folder.path(), QStringLiteral("$argon2id$placeholder"));
    qmk::appState().reset();
    qmk::appState().setDataFolder(folder.path());
}

// Opens the master letters with their categories and subcategories in the orders the library
// window gives the administrator's letter tools.
inline void openAdminLetterTables(dbf::Table &letters, dbf::Table &categories, dbf::Table &subcategories)
{
    ASSERT_TRUE(qmk::OpenDataTable(letters, QStringLiteral("MasterLetters.dbf")));
    ASSERT_TRUE(qmk::OpenDataTable(categories, QStringLiteral("Categories.dbf")));
    ASSERT_TRUE(qmk::OpenDataTable(subcategories, QStringLiteral("SubCategories.dbf")));
    letters.setCurrentTag(QString());
    subcategories.setCurrentTag(QStringLiteral("CATSUBCAT"));
    categories.setCurrentTag(QStringLiteral("CATIDENT"));
}

} // namespace
