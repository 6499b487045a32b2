#pragma once

// Tests that need an installation data folder take a copy of one made once per test binary:
// making one hashes a password and builds every table, which is slow.
// Only for test binaries that link the core layer.

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qmktest {

// The installation data folder of this test binary (administrator password "x").
inline QString installedDataFolder()
{
    static TempFolder holder;
    static const QString folder = [] {
        const QString path = holder.path() + QStringLiteral("installed/");
        qmk::DataFolderMaker(sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(path, qmk::DataFolderMaker::hashPassword(QStringLiteral("x")));
        return path;
    }();
    return folder;
}

// Fills `to` with a copy of the installation data folder; false when a file could not be copied.
inline bool copyInstalledDataFolder(const QString &to)
{
    const QString from = installedDataFolder();
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

// Works on a fresh copy of the installation data folder at `to`, with the program-wide state
// reset, as a workstation does once it has found its data folder.
inline void useInstalledDataFolderCopy(const QString &to)
{
    ASSERT_TRUE(copyInstalledDataFolder(to));
    qmk::appState().reset();
    qmk::appState().setDataFolder(to);
}

} // namespace qmktest
