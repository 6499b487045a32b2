#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

namespace dbf {
class Table;
}

namespace letters {

// "Preview Batch Letters": the merged letters of a batch one after the other, read-only,
// each named by its patient, starting at the table's current row.
class TFrmBatchPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBatchPreview(dbf::Table &letters, QWidget *parent = nullptr);

public slots:
    void BtnPreviousClick();
    void BtnNextClick();

private:
    void showRow();

    dbf::Table &mTable;
    // The patient whose letter is shown, and the letter.
    QLabel *mPatientName = nullptr;
    QTextEdit *mLetter = nullptr;
    QPushButton *BtnPrevious = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnOk = nullptr;
};

} // namespace letters
