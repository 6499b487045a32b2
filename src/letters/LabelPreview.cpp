/*
 * Shows a recorded report page by page in a maximized dialog and can send it to a printer. The
 * recording goes to a ReportPreview, whose pageChanged signal updates the page label and enables
 * or disables the four navigation buttons. The buttons call the preview's page moves directly.
 * Printing reads paper size, orientation and title from the same recording and renders the chosen
 * pages through ReportRenderer.
 */
#include "letters/LabelPreview.h"

#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportPreview.h"
#include "platform/reportkit/ReportRenderer.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace letters {

LabelPreview::LabelPreview(reportkit::ReportRecording recording, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LabelPreview"));
    setWindowTitle(QStringLiteral("Report Preview"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    auto *bar = new QHBoxLayout;
    // Creates a named button and adds it in call order, so the bar reads Print, the four moves
    // around the page label, a stretch, then Close.
    const auto button = [this, bar](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    auto *print = button("BtnPrint", QStringLiteral("Print..."));
    mFirst = button("BtnFirst", QStringLiteral("|<"));
    mPrior = button("BtnPrior", QStringLiteral("<"));
    mPageNumber = new QLabel(this);
    mPageNumber->setObjectName(QStringLiteral("LblPage"));
    bar->addWidget(mPageNumber);
    mNext = button("BtnNext", QStringLiteral(">"));
    mLast = button("BtnLast", QStringLiteral(">|"));
    bar->addStretch(1);
    auto *close = button("BtnClose", QStringLiteral("Close"));

    mPreview = new reportkit::ReportPreview(this);
    mPreview->setObjectName(QStringLiteral("Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(mPreview, 1);

    connect(mPreview, &reportkit::ReportPreview::pageChanged, this, &LabelPreview::showPageNumber);
    connect(mFirst, &QPushButton::clicked, mPreview, &reportkit::ReportPreview::firstPage);
    connect(mPrior, &QPushButton::clicked, mPreview, &reportkit::ReportPreview::priorPage);
    connect(mNext, &QPushButton::clicked, mPreview, &reportkit::ReportPreview::nextPage);
    connect(mLast, &QPushButton::clicked, mPreview, &reportkit::ReportPreview::lastPage);
    connect(print, &QPushButton::clicked, this, &LabelPreview::BtnPrintClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    mPreview->setRecording(std::move(recording));
    mPreview->setZoomPercent(100);
    // Fills the page label and button states once for the page shown after loading.
    showPageNumber(mPreview->currentPage(), mPreview->pageCount());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void LabelPreview::showPageNumber(int current, int count)
{
    mPageNumber->setText(QStringLiteral("Page %1 of %2").arg(current).arg(count));
    // Pages are numbered from 1. On page 1 of 3, First and Prior are off and Next and Last are on;
    // on a one-page report all four are off.
    mFirst->setEnabled(current > 1);
    mPrior->setEnabled(current > 1);
    mNext->setEnabled(current < count);
    mLast->setEnabled(current < count);
}

void LabelPreview::BtnPrintClick()
{
    const reportkit::ReportRecording &recording = mPreview->recording();
    // An empty recording has nothing to print, so no setup dialog appears.
    if (recording.pageCount() == 0)
        return;
    // The printer starts from the recording's paper size in inches and its orientation; the setup
    // dialog can change them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(recording.title);
    printer.setPageSize(QPageSize(recording.paperSize, QPageSize::Inch));
    printer.setPageOrientation(recording.orientation == reportkit::Orientation::Landscape ? QPageLayout::Landscape
                                                                                          : QPageLayout::Portrait);
    if (!ui::dialogs().printSetup(printer, QStringLiteral("Report Setup")))
        return;
    int from = 1;
    int to = recording.pageCount();
    // A page range only narrows the run. A from page of 0 leaves printing at 1, and to is clamped
    // to the page count: a range of 2 to 9 on a 5-page report prints pages 2 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        if (printer.toPage() > 0)
            to = qMin(to, printer.toPage());
    }
    try {
        // At least one copy is requested even if copyCount reports less. A ReportError is shown as
        // an error rather than passed on.
        reportkit::ReportRenderer::print(recording, printer, from, to, qMax(1, printer.copyCount()));
    } catch (const reportkit::ReportError &e) {
        ui::dialogs().error(e.message());
    }
}

} // namespace letters
