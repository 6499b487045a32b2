#pragma once

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "support/TestSupport.h"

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

} // namespace
