/*
 * Shows a report file page by page in a maximised viewer with menu, tool bar and status bar. Each
 * menu item and its matching tool button is wired to the same navigation or zoom slot.
 * FormActivate loads the file the first time the viewer is shown or activated and resets the zoom
 * to the page width each time. Print, Save As, page selection and e-mail call FormActivate after
 * their own dialogs. The keyboard focus stays on a hidden 1x1 edit. An event filter on that edit,
 * on the preview, on the preview's viewport and on the dialog itself sends paging and scrolling
 * keys to FormKeyDown.
 */
#include "reports/TPreviewForm.h"

#include "core/TextRoutines.h"
#include "platform/mail/MailSender.h"
#include "platform/mail/PrivateTempFolder.h"
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportPreview.h"
#include "platform/reportkit/ReportRenderer.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowRules.h"
#include "reports/ReportFileNames.h"
#include "reports/TFrmPrint.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Save As and e-mail both report a failed PDF conversion with this text.
const QString kConvertFailed = QStringLiteral("Unable to convert Report to PDF file.");

// Adds a menu action and gives it the object name, so the action can later be found by name.
QAction *menuItem(QMenu *menu, const QString &caption, const char *name)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TPreviewForm::TPreviewForm(QWidget *parent)
    : QDialog(parent)
    , mPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Quillmark Report Viewer"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    ui::keepFrameButtons(this); // the viewer is a full window, maximised

    mMenuBar = new QMenuBar(this);
    mMenuBar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = mMenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    SaveAs1 = menuItem(file, QStringLiteral("Save As..."), "SaveAs1");
    PrintDocument1 = menuItem(file, QStringLiteral("&Print Document"), "PrintDocument1");
    EmailDocument1 = menuItem(file, QStringLiteral("Email Document..."), "EmailDocument1");
    file->addSeparator();
    Exit1 = menuItem(file, QStringLiteral("E&xit"), "Exit1");
    QMenu *page = mMenuBar->addMenu(QStringLiteral("&Page"));
    page->setObjectName(QStringLiteral("Page1"));
    FirstPage1 = menuItem(page, QStringLiteral("&First Page"), "FirstPage1");
    LastPage1 = menuItem(page, QStringLiteral("&Last Page"), "LastPage1");
    page->addSeparator();
    PreviousPage1 = menuItem(page, QStringLiteral("&Previous Page"), "PreviousPage1");
    NextPage1 = menuItem(page, QStringLiteral("&Next Page"), "NextPage1");
    SelectPage1 = menuItem(page, QStringLiteral("&Select Page"), "SelectPage1");
    QMenu *zoom = mMenuBar->addMenu(QStringLiteral("&Zoom"));
    zoom->setObjectName(QStringLiteral("Zoom1"));
    ZoomOut1 = menuItem(zoom, QStringLiteral("Zoom &Out"), "ZoomOut1");
    ZoomIn1 = menuItem(zoom, QStringLiteral("Zoom &In"), "ZoomIn1");
    zoom->addSeparator();
    FullPage1 = menuItem(zoom, QStringLiteral("&Full Page"), "FullPage1");
    PageWidth1 = menuItem(zoom, QStringLiteral("&Page Width"), "PageWidth1");
    FullSize1 = menuItem(zoom, QStringLiteral("Full &Size"), "FullSize1");

    mToolBar = new QToolBar(this);
    mToolBar->setObjectName(QStringLiteral("ToolBar1"));
    // The desktop's icons where its theme has them, else the short text.
    auto button = [this](const char *name, const QString &text, const QString &hint, const char *icon) {
        auto *b = new QToolButton(mToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setAutoRaise(true);
        // Tool buttons take no focus, so clicking them leaves the focus on HiddenEdit and the keys
        // still pass through the event filter.
        b->setFocusPolicy(Qt::NoFocus);
        mToolBar->addWidget(b);
        return b;
    };
    SBPrint = button("SBPrint", QStringLiteral("Print"), QStringLiteral("Print report"), "document-print");
    SBSave = button("SBSave", QStringLiteral("Save"), QStringLiteral("Save report"), "document-save");
    mToolBar->addSeparator();
    SBFirst = button("SBFirst", QStringLiteral("|<"), QStringLiteral("Go to first page"), "go-first");
    SBPrev = button("SBPrev", QStringLiteral("<"), QStringLiteral("Go to previous page"), "go-previous");
    SBNext = button("SBNext", QStringLiteral(">"), QStringLiteral("Go to next page"), "go-next");
    SBLast = button("SBLast", QStringLiteral(">|"), QStringLiteral("Go to last page"), "go-last");
    SpdPage = button("SpdPage", QStringLiteral("Page..."), QStringLiteral("Go to page"), "go-jump");
    mToolBar->addSeparator();
    SBZoomOut = button("SBZoomOut", QStringLiteral("-"), QStringLiteral("Zoom Out"), "zoom-out");
    SBZoomIn = button("SBZoomIn", QStringLiteral("+"), QStringLiteral("Zoom In"), "zoom-in");
    mToolBar->addSeparator();
    SBFitWidth = button("SBFitWidth", QStringLiteral("Width"), QStringLiteral("Fit to width"), "zoom-fit-width");
    SBFitWindow = button("SBFitWindow", QStringLiteral("Page"), QStringLiteral("Fit to window"), "zoom-fit-best");

    mPreview = new reportkit::ReportPreview(this);
    mPreview->setObjectName(QStringLiteral("FilePreview1"));
    mPreview->setFocusPolicy(Qt::NoFocus);

    // Keeps the keyboard focus so the keys reach the viewer, not the scroll box.
    HiddenEdit = new QLineEdit(this);
    HiddenEdit->setObjectName(QStringLiteral("HiddenEdit"));
    // The edit is only 1x1 and has no frame, so it can hold the focus while barely being seen.
    HiddenEdit->setFixedSize(1, 1);
    HiddenEdit->setFrame(false);

    mStatusBar = new QStatusBar(this);
    mStatusBar->setObjectName(QStringLiteral("StatusBar1"));
    mStatusBar->setSizeGripEnabled(false);
    mZoomPanel = new QLabel(mStatusBar);
    mZoomPanel->setObjectName(QStringLiteral("StatusPanel0"));
    // The zoom and page panels have fixed widths of 80 and 100. The middle panel, added with
    // stretch 1, takes whatever width is left.
    mZoomPanel->setFixedWidth(80);
    mStretchPanel = new QLabel(mStatusBar);
    mStretchPanel->setObjectName(QStringLiteral("StatusPanel1"));
    mPagePanel = new QLabel(mStatusBar);
    mPagePanel->setObjectName(QStringLiteral("StatusPanel2"));
    mPagePanel->setFixedWidth(100);
    mStatusBar->addWidget(mZoomPanel);
    mStatusBar->addWidget(mStretchPanel, 1);
    mStatusBar->addWidget(mPagePanel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mMenuBar);
    layout->addWidget(mToolBar);
    layout->addWidget(mPreview, 1);
    layout->addWidget(HiddenEdit);
    layout->addWidget(mStatusBar);

    // FormCreate
    mFileName = ReportFileNames::reportFile();

    connect(SaveAs1, &QAction::triggered, this, &TPreviewForm::SaveAs1Click);
    connect(SBSave, &QToolButton::clicked, this, &TPreviewForm::SaveAs1Click);
    connect(PrintDocument1, &QAction::triggered, this, &TPreviewForm::SBPrintClick);
    connect(SBPrint, &QToolButton::clicked, this, &TPreviewForm::SBPrintClick);
    connect(EmailDocument1, &QAction::triggered, this, &TPreviewForm::EmailDocument1Click);
    connect(Exit1, &QAction::triggered, this, &QDialog::reject);
    // Connects a menu action and a tool button to the same preview slot. Either one may be null
    // and is then skipped.
    auto both = [this](QAction *action, QToolButton *tool, auto slot) {
        if (action)
            connect(action, &QAction::triggered, mPreview, slot);
        if (tool)
            connect(tool, &QToolButton::clicked, mPreview, slot);
    };
    both(FirstPage1, SBFirst, &reportkit::ReportPreview::firstPage);
    both(LastPage1, SBLast, &reportkit::ReportPreview::lastPage);
    both(PreviousPage1, SBPrev, &reportkit::ReportPreview::priorPage);
    both(NextPage1, SBNext, &reportkit::ReportPreview::nextPage);
    both(ZoomOut1, SBZoomOut, &reportkit::ReportPreview::zoomOut);
    both(ZoomIn1, SBZoomIn, &reportkit::ReportPreview::zoomIn);
    // "Full Page" in the menu and the "Page" tool button both fit the whole page; "Page Width" and
    // the "Width" button both fit the width.
    both(FullPage1, SBFitWindow, &reportkit::ReportPreview::zoomToWholePage);
    both(PageWidth1, SBFitWidth, &reportkit::ReportPreview::zoomToFitWidth);
    // Full Size has no tool button, and it sets the zoom to 100 percent directly.
    connect(FullSize1, &QAction::triggered, mPreview, [this]() { mPreview->setZoomPercent(100); });
    connect(SelectPage1, &QAction::triggered, this, &TPreviewForm::SpdPageClick);
    connect(SpdPage, &QToolButton::clicked, this, &TPreviewForm::SpdPageClick);
    // These keep the page and zoom panels current whenever the preview changes them by any route.
    connect(mPreview, &reportkit::ReportPreview::pageChanged, this, &TPreviewForm::FilePreview1PageChange);
    connect(mPreview, &reportkit::ReportPreview::zoomChanged, this, &TPreviewForm::ShowZoom);

    // A key press is filtered whichever of these objects receives it, including the dialog itself.
    HiddenEdit->installEventFilter(this);
    mPreview->installEventFilter(this);
    mPreview->viewport()->installEventFilter(this);
    installEventFilter(this);

    resize(800, 600);
    // The 800x600 size is the size used when the window is restored from maximised.
    setWindowState(Qt::WindowMaximized);
}

TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    sizePanels();
    // Showing the window triggers the first load. The activation change that follows may call
    // FormActivate again, but mLoaded prevents a second load.
    FormActivate();
    HiddenEdit->setFocus();
}

void TPreviewForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Each time the visible viewer becomes active again, for example after a dialog or another
    // window closes, the page width and panels are reset.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        FormActivate();
}

void TPreviewForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    sizePanels();
}

void TPreviewForm::sizePanels()
{
    // The middle panel takes whatever width the zoom and page panels leave through its stretch. A
    // width set on it here would become the window's minimum width, so the viewer could only ever grow.
    mStretchPanel->setMinimumWidth(0);
}

void TPreviewForm::FormActivate()
{
    // The report file is read once; every return to the viewer shows the page width again.
    if (!mLoaded) {
        // The flag is set before loading, so a file that fails to load is not read again. The
        // warning is shown once and the viewer stays empty.
        mLoaded = true;
        try {
            mPreview->loadFile(mFileName);
        } catch (const reportkit::ReportError &e) {
            ui::dialogs().warning(e.message());
        }
    }
    mPreview->zoomToFitWidth();
    ShowZoom();
    FilePreview1PageChange();
}

void TPreviewForm::ShowZoom()
{
    // The zoom is rounded and cut to at most five characters. For example, 87.6 gives "Scale 88%".
    mZoomPanel->setText(QStringLiteral("Scale ") + QString::number(qRound(mPreview->zoomPercent())).left(5)
                        + QStringLiteral("%"));
}

void TPreviewForm::FilePreview1PageChange()
{
    // For example, page 3 of a 12-page report reads "Page 3 of 12".
    mPagePanel->setText(QStringLiteral("Page %1 of %2").arg(mPreview->currentPage()).arg(mPreview->pageCount()));
}

void TPreviewForm::SpdPageClick()
{
    const QString current = QString::number(mPreview->currentPage());
    const auto answer =
        ui::dialogs().inputText(QStringLiteral("Page Selector"), QStringLiteral("Page Number to View"), current);
    // Cancelling the dialog keeps the current page number. The text entered is converted with
    // qmk::TextToInt, and FormActivate then resets the zoom to the page width.
    mPreview->goToPage(qmk::TextToInt(answer.value_or(current)));
    FormActivate();
}

void TPreviewForm::SBPrintClick()
{
    const int pages = mPreview->pageCount();
    TFrmPrint dialog(this);
    dialog.setPageCount(pages);
    dialog.setPrinter(mPrinter.get());
    const bool ok = dialog.exec() == QDialog::Accepted;
    // FormActivate runs before the answer is checked, so the zoom and panels are reset even when
    // printing is cancelled.
    FormActivate();
    if (!ok)
        return;
    mPrinter->setDocName(QStringLiteral("Quillmark Report"));
    try {
        // This prints from the preview's loaded recording rather than rereading the file. The page
        // range and copy count come from the dialog.
        reportkit::ReportRenderer::print(mPreview->recording(), *mPrinter, dialog.firstPage(), dialog.lastPage(),
                                         dialog.copies());
    } catch (const reportkit::ReportError &e) {
        ui::dialogs().warning(printFailure(*mPrinter, e.message()));
    }
}

// There are three cases. For a PDF file output, fileProblem replaces the default sentence when
// given, and the same advice is appended. With no file and no printer name, the user is told to
// choose a printer. Otherwise the message names the printer that refused the report. For example,
// with output file out.pdf and no fileProblem, the text begins "The report could not be written to
// the PDF file out.pdf."
QString TPreviewForm::printFailure(const QPrinter &printer, const QString &fileProblem)
{
    if (!printer.outputFileName().isEmpty())
        return (fileProblem.isEmpty() ? QStringLiteral("The report could not be written to the PDF file %1.")
                                            .arg(printer.outputFileName())
                                      : fileProblem)
            + QStringLiteral(" Check that its folder exists, that you may write there and that the disk has room, "
                             "then choose File > Print Document again and pick another file with \"Printer...\" "
                             "if needed.");
    if (printer.printerName().isEmpty())
        return QStringLiteral("No printer is chosen for the report. Choose File > Print Document again and pick a "
                              "printer, or a PDF file, with \"Printer...\".");
    return QStringLiteral("The printer %1 did not accept the report. Check that it is switched on, connected and "
                          "ready, then choose File > Print Document again; with \"Printer...\" you can also pick "
                          "another printer or print to a PDF file.")
        .arg(printer.printerName());
}

void TPreviewForm::SaveAs1Click()
{
    // The proposed name is derived from the report file name and the report title. An empty answer
    // means the user cancelled.
    const QString chosen = ui::dialogs().saveFileName(QStringLiteral("Save As"),
                                                      ReportFileNames::reportPdfName(mFileName, mReportTitle),
                                                      QStringLiteral("Adobe Acrobat File (*.PDF *.pdf)"));
    FormActivate();
    if (chosen.isEmpty())
        return;
    try {
        // The PDF is made from the report file on disk, read fresh. The chosen name first passes
        // through ReportFileNames::completePdfName.
        reportkit::ReportRenderer::savePdf(reportkit::ReportFile::read(mFileName),
                                           ReportFileNames::completePdfName(chosen));
    } catch (const reportkit::ReportError &) {
        ui::dialogs().warning(kConvertFailed);
    }
}

void TPreviewForm::EmailDocument1Click()
{
    mail::MailMessage message;
    {
        // The busy cursor ends with this block, so it is gone before the mail program takes over.
        ui::BusyCursor busy;
        // Each e-mail gets its own copy: a mail program may read the attachment only when the
        // message is sent, by which time a later e-mail must not have replaced it.
        const QString folder = mail::PrivateTempFolder::session().newSubfolder();
        // If no subfolder could be made, the path stays empty and the throw below shows the same
        // conversion warning as any other failure.
        const QString pdf = folder.isEmpty() ? QString() : folder + ReportFileNames::mailAttachmentName();
        try {
            if (pdf.isEmpty())
                throw reportkit::ReportError(kConvertFailed);
            reportkit::ReportRenderer::savePdf(reportkit::ReportFile::read(mFileName), pdf);
        } catch (const reportkit::ReportError &) {
            ui::dialogs().warning(kConvertFailed);
        }
        // The file is attached only if it exists. When conversion failed, the message is still
        // sent without the PDF.
        if (!pdf.isEmpty() && QFile::exists(pdf))
            message.Attachments << pdf;
    }
    mail::MailSender::send(message);
    FormActivate();
}

bool TPreviewForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is removed, so the keypad's Home, End, PgUp and PgDn act like the main keys.
    modifiers &= ~Qt::KeypadModifier;
    // Only Ctrl alone takes this branch. Ctrl+Home and Ctrl+End jump to the first and last page,
    // while Ctrl+PgUp and Ctrl+PgDn are consumed and do nothing. Any other combination, such as
    // Shift, falls through to the plain keys below.
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Home: mPreview->firstPage(); return true;
        case Qt::Key_End: mPreview->lastPage(); return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return true;
        default: return false;
        }
    }
    switch (key) {
    // Without Ctrl, PgUp and PgDn turn pages, while Home and End scroll within the page. Returning
    // false leaves the key to normal handling.
    case Qt::Key_PageUp: mPreview->priorPage(); return true;
    case Qt::Key_PageDown: mPreview->nextPage(); return true;
    case Qt::Key_Home: mPreview->scrollToTop(); return true;
    case Qt::Key_End: mPreview->scrollToBottom(); return true;
    default: return false;
    }
}

bool TPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys handled by FormKeyDown are consumed whichever object received them.
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
        // HiddenEditKeyDown
        if (watched == HiddenEdit && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // Up and Down arriving at HiddenEdit scroll the preview by one line step. From the
            // other watched objects they pass on unchanged.
            mPreview->verticalScrollBar()->triggerAction(key->key() == Qt::Key_Down
                                                             ? QAbstractSlider::SliderSingleStepAdd
                                                             : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace reports
