#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace reportkit {
class ReportPreview;
}

namespace reports {

// "Quillmark Report Viewer": shows the user's report file page by page with zoom, prints a
// page range of it, saves it as a PDF file and e-mails it as a PDF attachment. It only reads
// the report file.
class TPreviewForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPreviewForm(QWidget *parent = nullptr);
    ~TPreviewForm() override;

    QString fileName() const { return mFileName; }
    // The report's title, which names the PDF copy offered by Save As.
    void setReportTitle(const QString &title) { mReportTitle = title; }
    // The printer the report is printed on: the workstation's default printer until another
    // printer or a PDF file is chosen in the print dialog.
    QPrinter &FilePrinter() { return *mPrinter; }
    // What the viewer says when printing fails: which printer or file, and what to do;
    // fileProblem: what the print to a file said (the file and why it could not be written).
    static QString printFailure(const QPrinter &printer, const QString &fileProblem = QString());

public slots:
    void SBPrintClick();
    void SaveAs1Click();
    void EmailDocument1Click();
    void SpdPageClick();
    void FormActivate();
    void FilePreview1PageChange();
    void ShowZoom();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void sizePanels();

    // The pages of the report file, shown at the zoom chosen.
    reportkit::ReportPreview *mPreview = nullptr;
    // Keeps the keyboard focus so the keys reach the viewer, not the scroll box.
    QLineEdit *HiddenEdit = nullptr;
    QMenuBar *mMenuBar = nullptr;
    QToolBar *mToolBar = nullptr;
    QStatusBar *mStatusBar = nullptr;
    QLabel *mZoomPanel = nullptr;
    // Takes the width the zoom and page panels leave.
    QLabel *mStretchPanel = nullptr;
    QLabel *mPagePanel = nullptr;

    QAction *SaveAs1 = nullptr;
    QAction *PrintDocument1 = nullptr;
    QAction *EmailDocument1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *FirstPage1 = nullptr;
    QAction *LastPage1 = nullptr;
    QAction *PreviousPage1 = nullptr;
    QAction *NextPage1 = nullptr;
    QAction *SelectPage1 = nullptr;
    QAction *ZoomOut1 = nullptr;
    QAction *ZoomIn1 = nullptr;
    QAction *FullPage1 = nullptr;
    QAction *PageWidth1 = nullptr;
    QAction *FullSize1 = nullptr;

    QToolButton *SBPrint = nullptr;
    QToolButton *SBSave = nullptr;
    QToolButton *SBFirst = nullptr;
    QToolButton *SBPrev = nullptr;
    QToolButton *SBNext = nullptr;
    QToolButton *SBLast = nullptr;
    QToolButton *SpdPage = nullptr;
    QToolButton *SBZoomOut = nullptr;
    QToolButton *SBZoomIn = nullptr;
    QToolButton *SBFitWidth = nullptr;
    QToolButton *SBFitWindow = nullptr;

    QString mReportTitle;
    QString mFileName;
    std::unique_ptr<QPrinter> mPrinter;
    bool mLoaded = false;
};

} // namespace reports
