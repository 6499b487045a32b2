#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace reports {

// "Print Report": which pages of the report to print and how many copies.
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

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RBAll = nullptr;
    QRadioButton *RBRange = nullptr;
    QLabel *LblFrom = nullptr;
    QLabel *LblTo = nullptr;
    QSpinBox *SpnFrom = nullptr;
    QSpinBox *SpnTo = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *LblCopies = nullptr;
    QSpinBox *SpnCopies = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

public slots:
    // The page range can be edited only while "&Range of Pages" is chosen.
    void RBAllClick();

private:
    int mPageCount = 0;
};

} // namespace reports
