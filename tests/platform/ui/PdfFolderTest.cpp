/*
 * Tests how ui::PdfFolder remembers the last folder a PDF went to, in the Settings/LastPdfFolder
 * key of a per-test INI file, and how QtDialogs uses it. The print dialog proposes a file name in
 * that folder, printing to a file stores its folder, and a save picker with a PDF filter starts
 * there and stores the chosen folder. Each test drives the real modal dialog through a callback
 * run once it shows, then calls the QtDialogs method that opens it.
 */
#include "platform/ini/IniFile.h"
#include "platform/ui/PdfFolder.h"
#include "platform/ui/QtDialogs.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The workstation's settings file and two folders the user saves PDFs into.
class PdfFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Paths here are built by plain concatenation, so tmp.path() must end in a separator.
        ini = tmp.path() + QStringLiteral("QMK.INI");
        ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("Letters")));
        ASSERT_TRUE(QDir().mkpath(tmp.path() + QStringLiteral("Reports")));
        ui::PdfFolder::setSettingsFile(ini);
    }
    // Clears the settings file set in SetUp before the next test runs.
    void TearDown() override { ui::PdfFolder::setSettingsFile(QString()); }

    // Runs `act` on the modal dialog of type T as soon as it shows.
    template <typename T> static void whenShown(std::function<void(T *)> act)
    {
        qmktest::whenModal<T>(std::move(act));
    }

    qmktest::TempFolder tmp;
    QString ini;
};

TEST_F(PdfFolderTest, PrintDialogProposesTheLastPdfFolder)
{
    // Proposed name = remembered folder + printer document name + ".pdf", here "Letters/QMK
    // Letter.pdf".
    ini::IniFile(ini).writeString("Settings", "LastPdfFolder", tmp.path() + "Letters");
    QPrinter printer;
    printer.setDocName(QStringLiteral("QMK Letter"));
    QString proposed;
    whenShown<QPrintDialog>([&](QPrintDialog *d) {
        proposed = qmktest::named<QLineEdit>(d, "filename")->text();
        d->reject();
    });
    ui::QtDialogs qt;
    EXPECT_FALSE(qt.printSetup(printer));
    EXPECT_EQ(proposed, tmp.path() + QStringLiteral("Letters/QMK Letter.pdf"));
}

TEST_F(PdfFolderTest, PrintingToAFileRemembersItsFolder)
{
    QPrinter printer;
    whenShown<QPrintDialog>([&](QPrintDialog *d) {
        auto *printers = qmktest::named<QComboBox>(d, "printers");
        ASSERT_NE(printers, nullptr);
        // Relies on the print-to-PDF entry being the last one in the printer list.
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
        qmktest::named<QLineEdit>(d, "filename")->setText(tmp.path() + QStringLiteral("Reports/r.pdf"));
        d->accept();
    });
    ui::QtDialogs qt;
    ASSERT_TRUE(qt.printSetup(printer));
    // Both sides are cleaned, since the stored folder may keep a trailing slash.
    EXPECT_EQ(QDir::cleanPath(ini::IniFile(ini).readString("Settings", "LastPdfFolder")),
              QDir::cleanPath(tmp.path() + QStringLiteral("Reports")));
}

TEST_F(PdfFolderTest, SavePickerForPdfsStartsInTheLastFolderAndKeepsTheNewOne)
{
    ini::IniFile(ini).writeString("Settings", "LastPdfFolder", tmp.path() + "Letters");
    QString startedIn;
    whenShown<QFileDialog>([&](QFileDialog *d) {
        startedIn = d->directory().absolutePath();
        d->selectFile(tmp.path() + QStringLiteral("Reports/Quillmark.pdf"));
        static_cast<QDialog *>(d)->accept();
    });
    ui::QtDialogs qt;
    const QString chosen =
        qt.saveFileName(QStringLiteral("Save As"), QDir::homePath() + QStringLiteral("/Quillmark.pdf"),
                        QStringLiteral("Adobe Acrobat File (*.PDF)"));
    EXPECT_EQ(QDir::cleanPath(startedIn), QDir::cleanPath(tmp.path() + QStringLiteral("Letters")));
    EXPECT_EQ(QDir::cleanPath(chosen), QDir::cleanPath(tmp.path() + QStringLiteral("Reports/Quillmark.pdf")));
    // remembered() gives the cleaned folder with a single trailing slash added.
    EXPECT_EQ(ui::PdfFolder::remembered(),
              QDir::cleanPath(tmp.path() + QStringLiteral("Reports")) + QStringLiteral("/"));
}

TEST_F(PdfFolderTest, AFolderThatIsGoneOrAnOtherFilterChangesNothing)
{
    // Points the key at a folder that was never made, so propose must leave the path unchanged.
    ini::IniFile(ini).writeString("Settings", "LastPdfFolder", tmp.path() + "Gone");
    EXPECT_EQ(ui::PdfFolder::propose(QStringLiteral("/data/QMK Letter.pdf")),
              QStringLiteral("/data/QMK Letter.pdf"));
    EXPECT_FALSE(ui::PdfFolder::isPdfFilter(QStringLiteral("Text files (*.txt)")));
    // Both filter forms, "Name (*.ext)" and "Name|*.ext", are accepted, and the extension match
    // ignores case.
    EXPECT_TRUE(ui::PdfFolder::isPdfFilter(QStringLiteral("Adobe Acrobat File|*.PDF")));
}

} // namespace
