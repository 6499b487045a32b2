/*
 * Maps a help topic number to a file in the help folder, falling back to the contents page, and to
 * an empty path when neither file exists.
 */
#include "app/HelpPages.h"

#include "core/ProgramFiles.h"

#include <QDir>

namespace app {

QString HelpPages::folder()
{
    return qmk::ProgramFiles::helpFolder();
}

QString HelpPages::pageFor(int topic)
{
    const QString where = folder();
    if (where.isEmpty())
        return {};
    const QDir dir(where);
    // Topic 7 looks for 7.html; a topic of zero or below goes straight to index.html.
    if (topic > 0 && dir.exists(QString::number(topic) + QStringLiteral(".html")))
        return dir.filePath(QString::number(topic) + QStringLiteral(".html"));
    if (dir.exists(QStringLiteral("index.html")))
        return dir.filePath(QStringLiteral("index.html"));
    return {};
}

} // namespace app
