#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTextDocument;
class QTextEdit;
class QWidget;
namespace qmk {
class TQMKPlace;
}

namespace dbf {
class Table;
}

namespace letters {

// "Quick View": shows the LETTER text of a table's rows one after the other, read-only, starting at
// the current row. Tag 1 names each row by its PATNAME (batch letters), otherwise by LETTERNAME.
class TFrmQckView : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmQckView(dbf::Table &table, QWidget *parent = nullptr, int tag = 0);
    ~TFrmQckView() override;

public slots:
    void ShowRecordName();
    void BtnPreviousClick();
    void BtnNextClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showRow();
    void placeButtons();
    static void keepTablesInView(QTextDocument *document);

    dbf::Table &mTable;
    int mTag;
    QWidget *mHeader;
    QLabel *mRecordName;
    QTextEdit *mView;
    QPushButton *mBtnPrevious;
    QPushButton *mBtnNext;
    QPushButton *mBtnOk;
    qmk::TQMKPlace *mPlacement;
};

} // namespace letters
