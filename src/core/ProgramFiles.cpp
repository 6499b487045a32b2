/*
 * Finds the program's delivered files by walking up from the executable's folder to a
 * share/quillmark folder. The help folder and named documents are resolved from that folder, a
 * document preferring the data folder's own copy.
 */
#include "core/ProgramFiles.h"

#include "core/AppState.h"
#include "platform/dbf/FileResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qmk {

namespace {

// How far above the executable's folder the share folder may lie: bin/ of an installation, or
// src/app/ and tests/<folder>/ of a build folder.
constexpr int kLevelsUp = 3;

} // namespace

QString ProgramFiles::folder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    // Looks in the executable's folder and in up to three folders above it, stopping early when
    // cdUp fails at the top of the file system.
    for (int level = 0; level <= kLevelsUp; ++level) {
        const QString candidate = dir.filePath(QStringLiteral("share/quillmark"));
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate) + QLatin1Char('/');
        if (!dir.cdUp())
            break;
    }
    return {};
}

QString ProgramFiles::helpFolder()
{
    const QString env = qEnvironmentVariable("QMK_HELP_DIR");
    // A set QMK_HELP_DIR is returned as it is, without checking that the folder exists.
    if (!env.isEmpty())
        return env;
    const QString shared = folder();
    return shared.isEmpty() ? QString() : shared + QStringLiteral("help");
}

QString ProgramFiles::document(const QString &fileName)
{
    const QString dataFolder = appState().DataFolder;
    if (!dataFolder.isEmpty()) {
        const QString own = dbf::FileResolver::resolve(dataFolder, fileName);
        // Only an existing file counts, so a resolved path with no file behind it falls through to
        // the delivered copy.
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString shared = folder();
    if (!shared.isEmpty() && QFileInfo(shared + fileName).isFile())
        return shared + fileName;
    return {};
}

} // namespace qmk
