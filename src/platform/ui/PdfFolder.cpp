/*
 * Keeps the last PDF folder in the settings file whose path setSettingsFile() stores in a
 * file-scope string; until that is set, reads give empty text and writes are skipped. remember()
 * stores a chosen file's folder, remembered() reads it back only if it still exists as a folder,
 * and propose() joins it with the caller's file name.
 */
#include "platform/ui/PdfFolder.h"

#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace ui {

namespace {

QString gSettingsFile;
const QString kSection = QString::fromLatin1(PdfFolder::SettingsSection);
const QString kKey = QString::fromLatin1(PdfFolder::SettingsKey);

} // namespace

void PdfFolder::setSettingsFile(const QString &iniPath)
{
    gSettingsFile = iniPath;
}

QString PdfFolder::settingsFile()
{
    return gSettingsFile;
}

QString PdfFolder::remembered()
{
    if (gSettingsFile.isEmpty())
        return {};
    const QString folder = ini::IniFile(gSettingsFile).readString(kSection, kKey);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    // The trailing slash lets propose() append a file name directly.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void PdfFolder::remember(const QString &pdfPath)
{
    if (gSettingsFile.isEmpty() || pdfPath.isEmpty())
        return;
    const QString folder = QFileInfo(pdfPath).absolutePath();
    try {
        ini::IniFile(gSettingsFile).writeString(kSection, kKey, folder);
    } catch (const std::exception &) {
        // A read-only settings file only means the next picker starts where it would anyway.
    }
}

QString PdfFolder::propose(const QString &startPath)
{
    const QString folder = remembered();
    if (folder.isEmpty())
        return startPath;
    const QFileInfo given(startPath);
    // A remembered "docs/" with a start path "report.pdf" gives "docs/report.pdf". An empty start
    // path, or one that is a folder, gives the folder alone.
    if (startPath.isEmpty() || given.isDir())
        return folder;
    return folder + given.fileName();
}

bool PdfFolder::isPdfFilter(const QString &filter)
{
    return filter.contains(QLatin1String("*.pdf"), Qt::CaseInsensitive);
}

} // namespace ui
