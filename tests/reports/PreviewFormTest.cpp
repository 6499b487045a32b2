/*
 * Tests the report viewer and its print dialog against a four-page report that SetUp writes into a
 * fresh temporary data folder before each test. SetUp resets the application state, makes the
 * temporary folder the data folder, sets user "007" and renders the report to 007RP.RPT, which a
 * viewer reads when it is shown. Dialogs never appear on screen: ScriptedDialogs takes answers
 * pushed before an action and records each call and message for checking afterwards. The modal
 * print dialog is driven by a whenModal callback set up before the viewer's print button is
 * clicked, and printTo sends the viewer's printer to a PDF file so its pages and text can be
 * checked.
 */
#include "reports/TFrmPrint.h"
#include "reports/TPreviewForm.h"

#include "ReportTestTools.h"
#include "ReportViewerParts.h"
#include "core/AppState.h"
#include "platform/mail/MailSender.h"
#include "platform/mail/PrivateTempFolder.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportPreview.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using reporttest::child;
using reporttest::pageShown;
using reporttest::pagesOf;
using reporttest::runCommand;
using reporttest::zoomShown;

// Page count of the report SetUp writes; the "Page 1 of 4" strings and the page counts in the
// print cases are written for this value, so they must change with it.
constexpr int kPages = 4;

class PreviewFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first so a value left by an earlier test cannot leak into this one's data folder
        // or user.
        qmk::appState().reset();
        qmk::appState().setDataFolder(folder.path());
        // The viewer opens the current user's report, so this number must match the "007RP" file
        // names the tests expect.
        qmk::appState().CurrentUserNo = "007";
        // A report of kPages pages, "Sheet n" on page n.
        reportkit::ReportCanvas canvas;
        canvas.setFileName(folder.file("007RP.RPT"));
        // The callback runs when execute() is called and draws one line per page, so each page's
        // text tells which page a PDF starts on.
        canvas.setOnPrint([](reportkit::ReportCanvas &c) {
            for (int p = 1; p <= kPages; ++p) {
                // A new page is started only before pages 2 to kPages; page 1 is the page the
                // canvas starts on.
                if (p > 1)
                    c.newPage();
                c.setFont("Arial", 12);
                c.printLn(QString("Sheet %1").arg(p));
            }
        });
        // If the report cannot be written, the test stops here rather than failing later on a
        // missing file.
        ASSERT_TRUE(canvas.execute());
    }

    void TearDown() override
    {
        // Deletes the private folder that the e-mail tests create, so the next test starts a new
        // session.
        mail::PrivateTempFolder::releaseSession();
        qmk::appState().reset();
    }

    // Opens the print dialog from the viewer and lets `choose` set it up before OK or Cancel.
    void printWith(reports::TPreviewForm &viewer, const std::function<void(reports::TFrmPrint &)> &choose, bool ok)
    {
        // The callback is copied into whenModal, so a shared flag is how the test learns
        // afterwards that the dialog actually appeared.
        auto handled = std::make_shared<bool>(false);
        qmktest::whenModal<reports::TFrmPrint>([handled, choose, ok](reports::TFrmPrint *dialog) {
            *handled = true;
            choose(*dialog);
            // Answers the dialog from inside its modal run; `choose` has already set its options.
            child<QPushButton>(*dialog, ok ? "BtnOk" : "BtnCancel")->click();
        });
        // The click enters the dialog's modal run, where the callback above is called.
        child<QToolButton>(viewer, "SBPrint")->click();
        EXPECT_TRUE(*handled);
    }

    QString printTo(reports::TPreviewForm &viewer, const QString &name)
    {
        const QString pdf = folder.file(name);
        // Printing to PDF in the temporary folder lets a test count pages and read text instead of
        // needing a real printer.
        viewer.FilePrinter().setOutputFormat(QPrinter::PdfFormat);
        viewer.FilePrinter().setOutputFileName(pdf);
        // The file exists only once a print has gone through; the cancelled case checks that it is
        // never created.
        return pdf;
    }

    // A fresh folder for each test; path() already ends with a separator, since names are appended
    // to it directly.
    qmktest::TempFolder folder;
    // Intercepts message boxes, input, file, print and process launches: answers are queued with
    // push calls and read back through calls() and messageTexts().
    ui::ScriptedDialogs dialogs;
};

TEST_F(PreviewFormTest, OpensOnTheUsersReportAtPageWidth)
{
    reports::TPreviewForm viewer;
    viewer.show();
    EXPECT_EQ(viewer.windowTitle(), "Quillmark Report Viewer");
    EXPECT_EQ(viewer.fileName(), folder.file("007RP.RPT"));
    EXPECT_EQ(pagesOf(viewer)->pageCount(), kPages);
    // The expected caption is derived from the fit-width zoom, rounded: a fit of 87.4 percent
    // would read "Scale 87%".
    EXPECT_EQ(zoomShown(viewer), QString("Scale %1%").arg(qRound(pagesOf(viewer)->fitWidthPercent())));
    EXPECT_EQ(pageShown(viewer), "Page 1 of 4");

    // The tool buttons in their order, with their hints.
    QStringList hints;
    // Only the toolbar's own buttons are taken, and those without a hint are skipped, so the list
    // compares just the hinted buttons in their order.
    for (QToolButton *b :
         child<QToolBar>(viewer, "ToolBar1")->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (!b->toolTip().isEmpty())
            hints << b->toolTip();
    EXPECT_EQ(
        hints,
        QStringList({"Print report", "Save report", "Go to first page", "Go to previous page", "Go to next page",
                     "Go to last page", "Go to page", "Zoom Out", "Zoom In", "Fit to width", "Fit to window"}));

    // FullSize1 sets the zoom to exactly 100 percent, so the next zoom-in must go above it.
    runCommand(viewer, "FullSize1");
    EXPECT_EQ(zoomShown(viewer), "Scale 100%");
    runCommand(viewer, "ZoomIn1");
    EXPECT_GT(pagesOf(viewer)->zoomPercent(), 100);
    EXPECT_EQ(zoomShown(viewer), QString("Scale %1%").arg(qRound(pagesOf(viewer)->zoomPercent())));
    // Coming back to the viewer shows the page width again.
    viewer.FormActivate();
    EXPECT_EQ(pagesOf(viewer)->zoomMode(), reportkit::ReportPreview::ZoomMode::FitWidth);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(PreviewFormTest, KeysAndPageCommands)
{
    reports::TPreviewForm viewer;
    viewer.show();
    // Each step gives a key, its modifiers and the page that must be current after it.
    struct Step
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    // Traced from page 1: PageDown to 2 and 3, PageUp to 2, Ctrl+PageDown and Ctrl+PageUp leave 2,
    // Ctrl+End goes to 4, Ctrl+Home to 1, while End and Shift+Home keep page 1 because they scroll
    // rather than turn pages.
    const Step steps[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 2},    {Qt::Key_PageDown, Qt::NoModifier, 3},
        {Qt::Key_PageUp, Qt::NoModifier, 2},      {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 2}, {Qt::Key_End, Qt::ControlModifier, 4},
        {Qt::Key_Home, Qt::ControlModifier, 1},   {Qt::Key_End, Qt::NoModifier, 1},
        {Qt::Key_Home, Qt::ShiftModifier, 1},
    };
    // The keys reach the viewer through the edit that keeps the focus.
    QLineEdit *keys = child<QLineEdit>(viewer, "HiddenEdit");
    for (const Step &s : steps) {
        // Keys are sent to the hidden edit, not the viewer, as that is where they arrive in use.
        QTest::keyClick(keys, Qt::Key(s.key), s.modifiers);
        EXPECT_EQ(pagesOf(viewer)->currentPage(), s.page) << s.key << " " << int(s.modifiers);
    }
    EXPECT_EQ(pageShown(viewer), "Page 1 of 4");

    // The tool buttons in their order, with their hints.
    QStringList hints;
    for (QToolButton *b :
         child<QToolBar>(viewer, "ToolBar1")->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (!b->toolTip().isEmpty())
            hints << b->toolTip();
    EXPECT_EQ(
        hints,
        QStringList({"Print report", "Save report", "Go to first page", "Go to previous page", "Go to next page",
                     "Go to last page", "Go to page", "Zoom Out", "Zoom In", "Fit to width", "Fit to window"}));

    // At 100 percent a page is taller than the view, so the scroll keys below have somewhere to
    // go.
    runCommand(viewer, "FullSize1"); // tall enough to scroll
    QScrollBar *bar = pagesOf(viewer)->verticalScrollBar();
    // Without a scroll range, the checks below would pass with every value at 0 and prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    // End and Shift+Home move to the bottom and top of the page; Down and Up move by one single
    // step of the bar.
    QTest::keyClick(keys, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(keys, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(keys, Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::keyClick(keys, Qt::Key_Up);
    EXPECT_EQ(bar->value(), 0);

    // The page selector: a page number, then a cancelled box that keeps the page.
    dialogs.pushInput("3").pushInputCancel();
    child<QToolButton>(viewer, "SpdPage")->click();
    EXPECT_EQ(pagesOf(viewer)->currentPage(), 3);
    EXPECT_EQ(pageShown(viewer), "Page 3 of 4");
    runCommand(viewer, "SelectPage1");
    EXPECT_EQ(pagesOf(viewer)->currentPage(), 3);
    const auto inputs = dialogs.calls(ui::DialogCall::Kind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].title, "Page Selector");
    EXPECT_EQ(inputs[0].text, "Page Number to View");
    // The second box offers the page now shown, which is 3 after the first answer.
    EXPECT_EQ(inputs[1].arguments.value(0), "3"); // the current page is offered
}

TEST_F(PreviewFormTest, PrintsAllPagesOrARange)
{
    // Each case names a PDF file, sets up the dialog, and gives the pages expected in that file
    // and the text it must start with.
    struct Case
    {
        const char *name;
        std::function<void(reports::TFrmPrint &)> choose;
        int pages;
        QString first;
    };
    // Range 2 to 3 gives two pages starting with "Sheet 2"; choosing All after a range prints all
    // four; From 4 with To left at its default of the last page and two copies gives two pages of
    // "Sheet 4".
    const Case cases[] = {
        {"all", [](reports::TFrmPrint &) {}, 4, "Sheet 1"},
        {"range",
         [](reports::TFrmPrint &d) {
             child<QRadioButton>(d, "RBRange")->click();
             child<QSpinBox>(d, "SpnFrom")->setValue(2);
             child<QSpinBox>(d, "SpnTo")->setValue(3);
         },
         2, "Sheet 2"},
        {"range then all",
         [](reports::TFrmPrint &d) {
             child<QRadioButton>(d, "RBRange")->click();
             child<QSpinBox>(d, "SpnFrom")->setValue(3);
             child<QSpinBox>(d, "SpnTo")->setValue(3);
             child<QRadioButton>(d, "RBAll")->click();
         },
         4, "Sheet 1"},
        {"copies",
         [](reports::TFrmPrint &d) {
             child<QRadioButton>(d, "RBRange")->click();
             child<QSpinBox>(d, "SpnFrom")->setValue(4);
             child<QSpinBox>(d, "SpnCopies")->setValue(2);
         },
         2, "Sheet 4"},
    };
    for (const Case &c : cases) {
        // A new viewer for each case, so no printer setting carries over from the previous case.
        reports::TPreviewForm viewer;
        viewer.show();
        // Spaces become underscores, so "range then all" writes range_then_all.pdf.
        const QString pdf = printTo(viewer, QString("%1.pdf").arg(c.name).replace(' ', '_'));
        printWith(viewer, c.choose, true);
        EXPECT_EQ(reporttest::pdfPages(pdf), c.pages) << c.name;
        EXPECT_TRUE(reporttest::pdfText(pdf).trimmed().startsWith(c.first)) << c.name;
        // The print job is named the same in every case.
        EXPECT_EQ(viewer.FilePrinter().docName(), "Quillmark Report");
    }

    reports::TPreviewForm viewer;
    viewer.show();
    const QString cancelled = printTo(viewer, "cancelled.pdf");
    printWith(
        viewer, [](reports::TFrmPrint &) {}, false);
    // Cancel must not create the file, not even an empty one.
    EXPECT_FALSE(QFile::exists(cancelled));
}

TEST_F(PreviewFormTest, PrintDialogEnablesTheRangeOnlyWhenChosen)
{
    reports::TFrmPrint dialog;
    // The page count sets both the To value and its maximum, so the defaults are 1 to 7.
    dialog.setPageCount(7);
    EXPECT_EQ(dialog.windowTitle(), "Print Report");
    EXPECT_TRUE(child<QRadioButton>(dialog, "RBAll")->isChecked());
    EXPECT_FALSE(child<QSpinBox>(dialog, "SpnFrom")->isEnabled());
    EXPECT_FALSE(child<QLabel>(dialog, "LblTo")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(dialog, "SpnFrom")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(dialog, "SpnTo")->value(), 7);
    EXPECT_EQ(child<QSpinBox>(dialog, "SpnTo")->maximum(), 7);
    EXPECT_EQ(child<QSpinBox>(dialog, "SpnCopies")->maximum(), 99);
    // Choosing Range enables the page boxes and their labels; under All they stay disabled.
    child<QRadioButton>(dialog, "RBRange")->click();
    EXPECT_TRUE(child<QSpinBox>(dialog, "SpnFrom")->isEnabled());
    EXPECT_TRUE(child<QLabel>(dialog, "LblFrom")->isEnabled());
    child<QSpinBox>(dialog, "SpnFrom")->setValue(5);
    // From is not checked against To: firstPage() and lastPage() give back 5 and 2 as they were
    // set.
    child<QSpinBox>(dialog, "SpnTo")->setValue(2); // not compared
    EXPECT_EQ(dialog.firstPage(), 5);
    EXPECT_EQ(dialog.lastPage(), 2);
    // Back on All, the pages are 1 to 7 whatever the boxes still hold.
    child<QRadioButton>(dialog, "RBAll")->click();
    EXPECT_FALSE(child<QSpinBox>(dialog, "SpnTo")->isEnabled());
    EXPECT_EQ(dialog.firstPage(), 1);
    EXPECT_EQ(dialog.lastPage(), 7);
}

// Without a printer set up, the viewer's Print offers what the report windows' Print... offers:
// the print dialog, where a printer or a PDF file is chosen.
TEST_F(PreviewFormTest, PrintWithoutAPrinterOffersAPrinterOrAPdfFile)
{
    reports::TPreviewForm viewer;
    viewer.show();
    // An empty printer name stands for a workstation with no printer set up.
    viewer.FilePrinter().setPrinterName(QString()); // no printer on this workstation
    const QString pdf = folder.file("chosen.pdf");
    QStringList shownBefore, shownAfter;
    bool stayedOpen = false;
    qmktest::whenModal<reports::TFrmPrint>([&](reports::TFrmPrint *dialog) {
        // OK with nowhere to print asks for a printer; given up, the dialog stays.
        shownBefore << child<QLabel>(*dialog, "LblPrinter")->text();
        // The printer setup is declined, so the first OK has nowhere to print and the print dialog
        // must stay as the modal window.
        dialogs.pushPrint(false);
        child<QPushButton>(*dialog, "BtnOk")->click();
        stayedOpen = QApplication::activeModalWidget() == dialog;
        // Chosen now: a PDF file.
        dialogs.pushPrintToFile(pdf);
        child<QPushButton>(*dialog, "BtnOk")->click();
    });
    child<QToolButton>(viewer, "SBPrint")->click();
    EXPECT_EQ(shownBefore, QStringList({"No printer chosen"}));
    EXPECT_TRUE(stayedOpen);
    // Both OK presses opened the printer setup, so there are two print calls, the first titled
    // "Print Report".
    const auto prints = dialogs.calls(ui::DialogCall::Kind::Print);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints[0].title, "Print Report");
    EXPECT_EQ(reporttest::pdfPages(pdf), kPages);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());

    // The printer row shows the choice, and "Printer..." changes it.
    reports::TFrmPrint dialog;
    // A new dialog given the viewer's printer shows the file chosen above; "Printer..." runs the
    // setup again and the label follows the new choice.
    dialog.setPrinter(&viewer.FilePrinter());
    EXPECT_EQ(child<QLabel>(dialog, "LblPrinter")->text(), "PDF file: " + pdf);
    dialogs.pushPrintToFile(folder.file("other.pdf"));
    child<QPushButton>(dialog, "BtnPrinter")->click();
    EXPECT_EQ(child<QLabel>(dialog, "LblPrinter")->text(), "PDF file: " + folder.file("other.pdf"));
}

TEST_F(PreviewFormTest, PrintFailuresNameThePrinterAndSayWhatToDo)
{
    reports::TPreviewForm viewer;
    viewer.show();
    const QString unwritable = folder.file("no such folder/report.pdf");
    // printTo sets PDF output first, then the name is replaced with a path in a folder that does
    // not exist.
    printTo(viewer, "x.pdf");
    viewer.FilePrinter().setOutputFileName(unwritable);
    printWith(
        viewer, [](reports::TFrmPrint &) {}, true);
    // Exactly one warning, naming the file and saying to check its folder.
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("The PDF file " + unwritable + " could not be written: "))
        << dialogs.messageTexts()[0].toStdString();
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(". Check that its folder exists"))
        << dialogs.messageTexts()[0].toStdString();

    QPrinter named;
    named.setPrinterName("Front Desk");
    named.setOutputFileName(QString());
    const QString text = reports::TPreviewForm::printFailure(named);
    // The print system may replace a printer name it does not know, so the text is only checked
    // when the name stayed as set.
    if (named.printerName() == "Front Desk") { // a name the print system accepted as given
        EXPECT_TRUE(
            text.startsWith("The printer Front Desk did not accept the report. Check that it is switched on"))
            << text.toStdString();
    }
    QPrinter none;
    none.setPrinterName(QString());
    // With no printer name at all, the text says no printer is chosen.
    EXPECT_TRUE(reports::TPreviewForm::printFailure(none).startsWith("No printer is chosen for the report."));
}

// A print to a PDF file on a disk that fills (a file-size limit, in a child process) keeps the file
// that was there whole and says why the new one could not be written.
TEST_F(PreviewFormTest, APrintToAFileOnAFullDiskKeepsTheOldFileAndSaysSo)
{
    const QString pdf = folder.file("report.pdf");
    {
        // An earlier PDF of the same name is written first; it must survive the failed print.
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the report printed last week");
    }
    // The print runs in a child process under a file-size limit of 2000, which the new PDF must
    // exceed for the write to fail; the lambda returns 0 when the one expected message was shown
    // and 2 otherwise.
    const int outcome = qmktest::inChildWithFilesUpTo(2000, [&] {
        reports::TPreviewForm viewer;
        viewer.show();
        printTo(viewer, "report.pdf");
        printWith(
            viewer, [](reports::TFrmPrint &) {}, true);
        const QStringList said = dialogs.messageTexts();
        return said.size() == 1
                && said[0].startsWith("The PDF file " + pdf
                                      + " could not be written: the file would be larger than this system "
                                        "allows. A file of that name keeps its old contents.")
            ? 0
            : 2;
    });
    EXPECT_EQ(outcome, 0) << "2: not said as it should be; above 100: ended by a signal";
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the report printed last week");
    // Only the old file may be left: no partial or hidden file beginning with report.pdf.
    EXPECT_EQ(QDir(folder.path()).entryList({"report.pdf*"}, QDir::Files | QDir::Hidden),
              QStringList{"report.pdf"});
}

TEST_F(PreviewFormTest, SavesAsPdf)
{
    reports::TPreviewForm viewer;
    viewer.show();
    const QString subfolder = folder.path() + "out/";
    QDir().mkpath(subfolder);
    // Each case is the name chosen in the save box and the file that must be written.
    const struct
    {
        QString chosen;
        QString written;
    } cases[] = {
        {subfolder + "plain", subfolder + "plain.PDF"},
        {subfolder + "lower.pdf", subfolder + "lower.pdf"},
        {subfolder + "other.txt", subfolder + "other.txt.pdf"},
    };
    for (const auto &c : cases) {
        dialogs.pushFileName(c.chosen);
        runCommand(viewer, "SaveAs1");
        EXPECT_EQ(reporttest::pdfPages(c.written), kPages) << c.written.toStdString();
        EXPECT_TRUE(reporttest::pdfText(c.written).contains("Sheet 3")) << c.written.toStdString();
    }
    const auto saves = dialogs.calls(ui::DialogCall::Kind::SaveFile);
    ASSERT_FALSE(saves.empty());
    // The first save box suggests a PDF beside the report file, with the report file's name.
    EXPECT_EQ(saves[0].text, folder.file("007RP.PDF")); // suggested beside the report file
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());

    // Cancelled: nothing written; a folder that is not there: the conversion message.
    dialogs.pushFileName("");
    runCommand(viewer, "SaveAs1");
    dialogs.pushFileName(folder.path() + "missing/report.pdf");
    child<QToolButton>(viewer, "SBSave")->click();
    // The list holds only the one message, so the cancel above showed none.
    EXPECT_EQ(dialogs.messageTexts(), QStringList({"Unable to convert Report to PDF file."}));
}

TEST_F(PreviewFormTest, EmailsThePdfFromAPrivateFolder)
{
    reports::TPreviewForm viewer;
    viewer.show();
    // Two e-mails in a row, to check that each gets its own attachment file.
    runCommand(viewer, "EmailDocument1");
    runCommand(viewer, "EmailDocument1");
    const auto processes = dialogs.calls(ui::DialogCall::Kind::Process);
    ASSERT_EQ(processes.size(), 2u);
    QStringList pdfs;
    for (const auto &call : processes) {
        EXPECT_EQ(call.text, "xdg-email");
        ASSERT_EQ(call.arguments.size(), 3);
        // Each launch is xdg-email with "--utf8", "--attach" and the PDF path.
        EXPECT_EQ(call.arguments.mid(0, 2), QStringList({"--utf8", "--attach"}));
        pdfs << call.arguments[2];
    }
    // Each e-mail has its own copy, so an earlier message keeps its attachment.
    EXPECT_NE(pdfs[0], pdfs[1]);
    const QString session = mail::PrivateTempFolder::session().path();
    for (const QString &pdf : pdfs) {
        EXPECT_EQ(QFileInfo(pdf).fileName(), "Report.pdf");
        EXPECT_TRUE(pdf.startsWith(session));
        EXPECT_EQ(reporttest::pdfPages(pdf), kPages);
    }
    // The session folder must not be readable by the group or by others.
    EXPECT_FALSE(QFileInfo(session).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());

    // The folder goes when the program ends.
    mail::PrivateTempFolder::releaseSession();
    for (const QString &pdf : pdfs)
        EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QDir(session).exists());
}

TEST_F(PreviewFormTest, EmailFailuresAreShown)
{
    reports::TPreviewForm viewer;
    viewer.show();
    // The report file went away after the viewer read it: the conversion fails and the
    // compose window comes without an attachment.
    ASSERT_TRUE(QFile::remove(folder.file("007RP.RPT")));
    // The mail launch is also made to fail, so both messages are shown, in this order.
    dialogs.setLaunchResult(false);
    runCommand(viewer, "EmailDocument1");
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList({"Unable to convert Report to PDF file.", "Error while trying to send email"}));
    const auto processes = dialogs.calls(ui::DialogCall::Kind::Process);
    ASSERT_EQ(processes.size(), 1u);
    // Only "--utf8" is passed, with no "--attach", since no PDF was written.
    EXPECT_EQ(processes[0].arguments, QStringList({"--utf8"}));
}

// A mail program that is not there shows itself only in xdg-email's exit status: the viewer says
// so and what to do, rather than nothing happening.
TEST_F(PreviewFormTest, EmailWithNoMailProgramSaysWhatToDo)
{
    reports::TPreviewForm viewer;
    viewer.show();
    // The exit status given here is the one the viewer must read as a missing mail program.
    dialogs.setHelperExitStatus(3);
    runCommand(viewer, "EmailDocument1");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{mail::MailSender::noMailProgramText()});
}

// Save As offers the report's own name beside the report file, so copies of the two reports are
// told apart; a report without a title keeps the report file's name.
TEST_F(PreviewFormTest, SaveAsOffersTheReportsName)
{
    const struct
    {
        const char *title;
        QString offered;
    } cases[] = {
        {"Account Analysis Report", folder.file("Account Analysis Report.pdf")},
        {"Account Status Report", folder.file("Account Status Report.pdf")},
        {"", folder.file("007RP.PDF")},
        {"a/../b", folder.file("a-..-b.pdf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Cleared for each case, so exactly one save call is counted per viewer.
        dialogs.clear();
        reports::TPreviewForm viewer;
        viewer.setReportTitle(QString::fromLatin1(c.title));
        viewer.show();
        // An empty name cancels the save; only the offered name is checked.
        dialogs.pushFileName("");
        runCommand(viewer, "SaveAs1");
        const auto saves = dialogs.calls(ui::DialogCall::Kind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].text, c.offered);
    }
}

TEST_F(PreviewFormTest, ADamagedReportFileIsReported)
{
    QFile f(folder.file("007RP.RPT"));
    // The report file is replaced with text that is not a report.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a report");
    f.close();
    reports::TPreviewForm viewer;
    viewer.show();
    // A damaged file gives an empty viewer with one warning rather than a failure.
    EXPECT_EQ(pagesOf(viewer)->pageCount(), 0);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
}

} // namespace
