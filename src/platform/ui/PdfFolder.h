#pragma once

#include <QString>

namespace ui {

// The folder in which the user last saved a PDF (a report, a letter, a print to file), kept on
// the workstation so that the next save or print to PDF proposes it instead of the home folder.
class PdfFolder
{
public:
    // Where in the settings file the folder is kept: [Settings] LastPdfFolder, empty until a PDF
    // was saved. The program's table of the workstation's keys names this key by these.
    static constexpr const char *SettingsSection = "Settings";
    static constexpr const char *SettingsKey = "LastPdfFolder";

    // The workstation's settings file (QMK.INI), installed by the program at start; without one
    // nothing is remembered.
    static void setSettingsFile(const QString &iniPath);
    static QString settingsFile();

    // The remembered folder with a trailing "/", or an empty text when none is kept or it is gone.
    static QString remembered();
    // Keeps the folder of a chosen PDF file. A failure to write the setting is passed over: the
    // folder is a convenience and the file itself was already chosen.
    static void remember(const QString &pdfPath);

    // The path to propose for a PDF: the remembered folder with the given path's file name; the
    // given path as it is when no folder is remembered.
    static QString propose(const QString &startPath);
    // True for a picker filter that offers PDF files.
    static bool isPdfFilter(const QString &filter);
};

} // namespace ui
