/*
 * Builds the "Print Report" dialog and reports what was chosen in it: the page range, the number
 * of copies, and whether a destination is set. The constructor lays out the pages, copies and
 * printer boxes above the Ok and Cancel row, then sets a one-page range and disables the range
 * controls. A caller sets the page count, and optionally a printer, before showing the dialog, and
 * reads firstPage, lastPage and copies once it is accepted. The printer is held by a plain pointer
 * that the dialog never deletes; BtnPrinterClick and BtnOkClick use it to open the shared print
 * setup and keep OK from closing until a printer name or output file is set.
 */
#include "reports/TFrmPrint.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reports {

using ui::named;

TFrmPrint::TFrmPrint(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPrint"));
    setWindowTitle(QStringLiteral("Print Report"));

    mPagesBox = named(new QGroupBox(QStringLiteral("Pages to Print:"), this), "GroupBox1");
    RBAll = named(new QRadioButton(QStringLiteral("&All Pages"), mPagesBox), "RBAll");
    RBRange = named(new QRadioButton(QStringLiteral("&Range of Pages"), mPagesBox), "RBRange");
    LblFrom = named(new QLabel(QStringLiteral("&From"), mPagesBox), "LblFrom");
    LblTo = named(new QLabel(QStringLiteral("&To:"), mPagesBox), "LblTo");
    SpnFrom = named(new QSpinBox(mPagesBox), "SpnFrom");
    SpnTo = named(new QSpinBox(mPagesBox), "SpnTo");
    LblFrom->setBuddy(SpnFrom);
    LblTo->setBuddy(SpnTo);
    auto *pages = new QGridLayout(mPagesBox);
    pages->addWidget(RBAll, 0, 0, 1, 4);
    pages->addWidget(RBRange, 1, 0, 1, 4);
    pages->addWidget(LblFrom, 2, 0);
    pages->addWidget(SpnFrom, 2, 1);
    pages->addWidget(LblTo, 2, 2);
    pages->addWidget(SpnTo, 2, 3);

    mCopiesBox = named(new QGroupBox(QStringLiteral("Copies"), this), "GroupBox2");
    LblCopies = named(new QLabel(QStringLiteral("Copies:"), mCopiesBox), "LblCopies");
    SpnCopies = named(new QSpinBox(mCopiesBox), "SpnCopies");
    SpnCopies->setRange(1, 99);
    SpnCopies->setValue(1);
    LblCopies->setBuddy(SpnCopies);
    auto *copies = new QHBoxLayout(mCopiesBox);
    copies->addWidget(LblCopies);
    copies->addWidget(SpnCopies);

    mPrinterBox = named(new QGroupBox(QStringLiteral("Printer"), this), "GroupBox3");
    LblPrinter = named(new QLabel(mPrinterBox), "LblPrinter");
    LblPrinter->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtnPrinter = named(new QPushButton(QStringLiteral("&Printer..."), mPrinterBox), "BtnPrinter");
    auto *printerRow = new QHBoxLayout(mPrinterBox);
    printerRow->addWidget(LblPrinter, 1);
    printerRow->addWidget(BtnPrinter);
    mPrinterBox->setVisible(false);

    BtnOk = named(new QPushButton(QStringLiteral("&Ok"), this), "BtnOk");
    BtnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "BtnCancel");
    BtnOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mPagesBox);
    layout->addWidget(mCopiesBox);
    layout->addWidget(mPrinterBox);
    layout->addLayout(buttons);

    RBAll->setChecked(true);
    // Gives both spin boxes a valid 1..1 range until the caller supplies the real page count.
    setPageCount(1);
    // Called directly because setChecked does not emit clicked, so without this the From and To
    // controls would start out enabled.
    RBAllClick();

    connect(RBAll, &QRadioButton::clicked, this, &TFrmPrint::RBAllClick);
    // Both radio buttons share one slot, which reads RBRange's state, so a single handler covers
    // either choice.
    connect(RBRange, &QRadioButton::clicked, this, &TFrmPrint::RBAllClick);
    connect(BtnPrinter, &QPushButton::clicked, this, &TFrmPrint::BtnPrinterClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmPrint::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmPrint::setPageCount(int pageCount)
{
    // A count below 1 is raised to 1: setPageCount(0) gives 1..1. Each call resets the range to
    // cover every page, for example 12 pages gives From 1 and To 12.
    mPageCount = qMax(1, pageCount);
    SpnFrom->setRange(1, mPageCount);
    SpnFrom->setValue(1);
    SpnTo->setRange(1, mPageCount);
    SpnTo->setValue(mPageCount);
}

int TFrmPrint::firstPage() const
{
    // With "All Pages" chosen the spin boxes are ignored. A From larger than To is returned just
    // as it was typed.
    return RBRange->isChecked() ? SpnFrom->value() : 1;
}

int TFrmPrint::lastPage() const
{
    return RBRange->isChecked() ? SpnTo->value() : mPageCount;
}

int TFrmPrint::copies() const
{
    return SpnCopies->value();
}

void TFrmPrint::setPrinter(QPrinter *printer)
{
    mPrinter = printer;
    mPrinterBox->setVisible(printer != nullptr);
    // Without a printer the box is hidden and its label is emptied.
    LblPrinter->setText(printer ? destinationText(*printer) : QString());
}

QString TFrmPrint::destinationText(const QPrinter &printer)
{
    // PDF output with a file name takes precedence over any printer name.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QStringLiteral("PDF file: ") + printer.outputFileName();
    return printer.printerName().isEmpty() ? QStringLiteral("No printer chosen") : printer.printerName();
}

bool TFrmPrint::hasDestination(const QPrinter &printer)
{
    // A file name of any output format counts, as does a printer name.
    return !printer.outputFileName().isEmpty() || !printer.printerName().isEmpty();
}

void TFrmPrint::BtnPrinterClick()
{
    if (!mPrinter)
        return;
    // The setup edits the printer in place; the label is then read again, so it shows whatever the
    // setup left.
    ui::dialogs().printSetup(*mPrinter, QStringLiteral("Print Report"));
    LblPrinter->setText(destinationText(*mPrinter));
}

void TFrmPrint::BtnOkClick()
{
    // With no printer handed over, OK accepts at once. With one that has no destination, the setup
    // is offered once, and the dialog stays open if it still has none.
    if (mPrinter && !hasDestination(*mPrinter)) {
        BtnPrinterClick();
        if (!hasDestination(*mPrinter))
            return;
    }
    accept();
}

void TFrmPrint::RBAllClick()
{
    const bool range = RBRange->isChecked();
    LblFrom->setEnabled(range);
    LblTo->setEnabled(range);
    SpnFrom->setEnabled(range);
    SpnTo->setEnabled(range);
}

} // namespace reports
