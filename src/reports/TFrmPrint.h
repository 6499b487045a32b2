#pragma once

#include <QDialog>

class QGroupBox;
class QPrinter;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace reports {

// "Print Report": which pages of the report to print and how many copies, and where to: the
// printer or PDF file chosen with "&Printer...", the same print dialog the report windows use.
class TFrmPrint : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmPrint(QWidget *parent = nullptr);

    // From 1 to pageCount, To pageCount, both at most pageCount.
    void setPageCount(int pageCount);

    // The pages chosen: all pages, or the range From..To as typed (not compared).
    int firstPage() const;
    int lastPage() const;
    int copies() const;

    // The printer the report goes to; the dialog shows it and lets it be chosen.
    void setPrinter(QPrinter *printer);
    // "PDF file: <path>", the printer's name, or "No printer chosen".
    static QString destinationText(const QPrinter &printer);
    // Whether the printer names a printer or a PDF file to print to.
    static bool hasDestination(const QPrinter &printer);

public slots:
    // The page range can be edited only while "&Range of Pages" is chosen.
    void RBAllClick();
    // Shows the print dialog for the printer (a printer, or a PDF file).
    void BtnPrinterClick();
    // OK needs somewhere to print: without a printer or file, the print dialog asks for one.
    void BtnOkClick();

private:
    // "Pages to Print:": all pages or a range.
    QGroupBox *mPagesBox = nullptr;
    QRadioButton *RBAll = nullptr;
    QRadioButton *RBRange = nullptr;
    QLabel *LblFrom = nullptr;
    QLabel *LblTo = nullptr;
    QSpinBox *SpnFrom = nullptr;
    QSpinBox *SpnTo = nullptr;
    QGroupBox *mCopiesBox = nullptr;
    QLabel *LblCopies = nullptr;
    QSpinBox *SpnCopies = nullptr;
    // Where the report goes; shown only when the caller hands a printer over.
    QGroupBox *mPrinterBox = nullptr;
    QLabel *LblPrinter = nullptr;
    QPushButton *BtnPrinter = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    int mPageCount = 0;
    QPrinter *mPrinter = nullptr;
};

} // namespace reports
