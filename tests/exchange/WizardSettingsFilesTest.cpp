/*
 * Round-trips three stored wizard settings files through their readers and writers and compares
 * the INI contents written with those stored. The import settings are found through the global app
 * state's data folder, so that folder is pointed at the stored copy to read and at an empty one to
 * write. The export settings and the config set take explicit paths. The config set's settings and
 * fields are read and written by separate calls into one file.
 */
#include "exchange/ConfigSetFile.h"
#include "exchange/ExportSettings.h"
#include "exchange/ImportSettings.h"

#include "core/AppState.h"
#include "support/IniContents.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using exchange::ConfigSetFile;
using exchange::ExportSettings;
using exchange::ImportSettings;

// Each wizard file below is stored with every key set to something other than its default: each
// key must be found under its stored spelling, and saving what was read must write the same keys
// back, so files kept by earlier versions and other workstations read as before.

TEST(WizardSettingsFiles, ImportSettingsAreReadAndWrittenBackUnchanged)
{
    qmktest::TempFolder stored;
    qmktest::TempFolder written;
    qmktest::writeText(stored.file("QMKImport.CFG"),
                       "[Settings]\nConfigSet=/office/NoteImport.set\nImportType=0\n"
                       "MedisoftFolder=/practice/data/\nLastClaimNumber=4711\n");
    // Cleared first so nothing left by an earlier test changes what is read; cleared again at the
    // end for the same reason.
    qmk::appState().reset();
    qmk::appState().setDataFolder(stored.path());
    const ImportSettings s = ImportSettings::read();
    // Writing into an empty folder means the comparison sees only what write() produced, so a
    // dropped or added key fails.
    qmk::appState().setDataFolder(written.path());
    s.write();
    EXPECT_EQ(qmktest::iniContents(written.file("QMKImport.CFG")),
              qmktest::iniContents(stored.file("QMKImport.CFG")));
    qmk::appState().reset();
}

TEST(WizardSettingsFiles, ExportSettingsAreReadAndWrittenBackUnchanged)
{
    qmktest::TempFolder folder;
    QString text = "[Settings]\nDatabase=2\nRecords=3\nExportType=1\nOutputFile=/office/out.txt\n[Account]\n";
    // Keys are the numbers 0 up to the count less one; a count of 3 would give 0=0, 1=0, 2=0.
    for (int i = 0; i < ExportSettings::AccountFieldCount; ++i)
        text += QString("%1=0\n").arg(i);
    text += "[Notes]\n";
    for (int i = 0; i < ExportSettings::NoteFieldCount; ++i)
        text += QString("%1=0\n").arg(i);
    qmktest::writeText(folder.file("stored.cfg"), text);
    ExportSettings::load(folder.file("stored.cfg")).save(folder.file("written.cfg"));
    EXPECT_EQ(qmktest::iniContents(folder.file("written.cfg")), qmktest::iniContents(folder.file("stored.cfg")));
}

TEST(WizardSettingsFiles, ConfigSetIsReadAndWrittenBackUnchanged)
{
    qmktest::TempFolder folder;
    const QString settings = "[Settings]\nDatabase=2\nOverwrite=3\nImportType=1\nInputFile=/office/notes.txt\n"
                             "GroupName=Denied\nFieldSeparator=Tab\nFieldDelimiter='\n";
    qmktest::writeText(folder.file("settings.set"), settings);
    qmktest::writeText(folder.file("stored.set"),
                       settings + "[Fields]\nField1=Account Number,1,10\nField2=Note,11,60\n");
    // Only the settings are written here, so the result is compared with the copy that has no
    // [Fields] section.
    ConfigSetFile::writeSettings(folder.file("written.set"),
                                 ConfigSetFile::readSettings(folder.file("stored.set")));
    EXPECT_EQ(qmktest::iniContents(folder.file("written.set")), qmktest::iniContents(folder.file("settings.set")));
    // The fields go into the file that already holds the settings; they must read back as the
    // stored strings, in order.
    ConfigSetFile::writeFields(folder.file("written.set"),
                               ConfigSetFile::readSelectedFields(folder.file("stored.set")));
    EXPECT_EQ(ConfigSetFile::readImportFields(folder.file("written.set")),
              QStringList({"Account Number,1,10", "Note,11,60"}));
}

} // namespace
