/*
 * Drives the real QtDialogs against live Qt dialogs. Each test first arms a ModalWatch callback
 * that clicks or rejects the next modal dialog of a given type or object name. It then calls the
 * QtDialogs method that opens that dialog and checks what it returns. Widgets inside the report
 * setup dialog are found by object name, such as the RdPreview and RdPrinter radio buttons, and
 * its button box by type.
 */
#include "platform/ui/Ui.h"

#include "support/ModalWatch.h"
#include "support/NamedWidget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using ui::Answer;
using ui::BoxKind;
using ui::Buttons;

namespace {

// Presses a button of the next message box that comes up (nullptr button: closes it
// with Escape), as a user would.
void pressWhenShown(QMessageBox::StandardButton button, QString *title, QString *text)
{
    // The pointers are captured by value and written when the box shows; the caller's locals
    // outlive it because message() returns only after the box closes.
    qmktest::whenModal<QMessageBox>([=](QMessageBox *box) {
        *title = box->windowTitle();
        *text = box->text();
        // NoButton stands for Escape: reject() closes the box without a button, and which Answer
        // that gives depends on the buttons shown.
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
    });
}

} // namespace

TEST(QtDialogs, MessageBoxReturnsTheButtonPressed)
{
    const struct
    {
        Buttons buttons;
        QMessageBox::StandardButton press;
        // Escape maps to Cancel where a Cancel button exists and to No on a Yes/No box, as the
        // last two cases show.
        Answer expected;
    } cases[] = {
        {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNo, QMessageBox::No, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::NoButton, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::NoButton, Answer::No},
    };
    ui::QtDialogs qt;
    for (const auto &c : cases) {
        QString title, text;
        pressWhenShown(c.press, &title, &text);
        // The text is expected back unchanged, markup included, and a Confirmation box is titled
        // "Confirm".
        EXPECT_EQ(qt.message(BoxKind::Confirmation, "Delete <b>this</b>?", c.buttons), c.expected)
            << int(c.buttons) << " " << int(c.press);
        EXPECT_EQ(title, "Confirm");
        EXPECT_EQ(text, "Delete <b>this</b>?");
    }
}

TEST(QtDialogs, MissingDocumentIsNotOpened)
{
    ui::QtDialogs qt;
    // Nothing exists at that path, so openDocument must report failure.
    EXPECT_FALSE(qt.openDocument("/nonexistent/QMKManual.pdf"));
}

TEST(QtDialogs, ReportSetupGivesTheDestinationChosen)
{
    enum class Press { Ok, Cancel };
    const struct
    {
        const char *radio;
        Press press;
        ui::ReportDestination expected;
    } cases[] = {
        {"RdPreview", Press::Ok, ui::ReportDestination::Preview},
        {"RdPrinter", Press::Ok, ui::ReportDestination::Printer},
        {"RdPreview", Press::Cancel, ui::ReportDestination::Cancel},
        {"RdPrinter", Press::Cancel, ui::ReportDestination::Cancel},
    };
    ui::QtDialogs qt;
    for (const auto &c : cases) {
        // A PDF file as the printer: Printer is ready without asking where to.
        QPrinter printer;
        // A PDF output file gives the printer a destination, so choosing Printer returns without a
        // print dialog.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("/tmp/never-written.pdf");
        QString title;
        qmktest::whenModalNamed<QDialog>("ReportSetup", [=, &title](QDialog *dialog) {
            title = dialog->windowTitle();
            qmktest::named<QRadioButton>(dialog, c.radio)->click();
            auto *box = qmktest::firstChild<QDialogButtonBox>(*dialog);
            // Cancel gives ReportDestination::Cancel whichever radio button was chosen.
            box->button(c.press == Press::Ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(qt.reportSetup(printer, "Report Setup"), c.expected) << c.radio << " " << int(c.press);
        EXPECT_EQ(title, "Report Setup");
    }
}

TEST(QtDialogs, ReportSetupWithoutAPrinterAsksWhereToBeforePrinting)
{
    // The ask-where-to sequence is only checked on a machine with no printer installed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    ui::QtDialogs qt;
    QPrinter printer;
    // With no output file the printer has no destination, so Ok on the setup opens a print dialog
    // first.
    printer.setOutputFileName(QString());
    QStringList seen;
    // Pressed once the watch's poll is over, so the next watch runs under the dialog it opens.
    const auto press = [](QDialog *setup, QDialogButtonBox::StandardButton which) {
        // The button is the timer's context object, so the posted click is dropped if the dialog
        // is destroyed before it fires.
        QTimer::singleShot(0, qmktest::firstChild<QDialogButtonBox>(*setup)->button(which),
                           &QAbstractButton::click);
    };
    // Each watch is armed inside the previous callback, so it catches only the dialog that the
    // previous step opens.
    qmktest::whenModalNamed<QDialog>("ReportSetup", [&seen, press](QDialog *setup) {
        seen << "setup";
        qmktest::whenModal<QPrintDialog>([&seen, press](QPrintDialog *print) {
            // Giving up on the print dialog keeps the setup open.
            seen << "print dialog";
            print->reject();
            qmktest::whenModalNamed<QDialog>("ReportSetup", [&seen, press](QDialog *again) {
                seen << "setup";
                press(again, QDialogButtonBox::Cancel);
            });
        });
        press(setup, QDialogButtonBox::Ok);
    });
    // The Cancel pressed in the reopened setup is what reportSetup returns.
    EXPECT_EQ(qt.reportSetup(printer, "Report Setup"), ui::ReportDestination::Cancel);
    EXPECT_EQ(seen, (QStringList{"setup", "print dialog", "setup"}));
}
