#pragma once

#include "platform/dbf/Table.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
namespace qmk {
class TQMKPlace;
}

namespace dbf {
class TableModel;
}

namespace accounts {

// The insurance carrier list (window "FrmCarriers"): find by name, add, edit and delete carriers.
// It keeps its own cursor on Carriers.dbf in name order.
class TFrmCarriers : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmCarriers(QWidget *parent = nullptr);
    ~TFrmCarriers() override;

    dbf::Table TblCarriers;
    QLineEdit *Edit1 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnProperties = nullptr;
    QPushButton *BtnClose = nullptr;
    qmk::TQMKPlace *Placement1 = nullptr;

    bool openFailed() const { return mOpenFailed; }
    dbf::TableModel *model() const { return mModel; }

public slots:
    void BtnNewClick();
    void BtnDeleteClick();
    void BtnPropertiesClick();
    void BtnCloseClick();
    void Edit1Change(const QString &text);
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The grid's current row made the cursor's row; false when there is none.
    bool cursorToGrid();
    void gridToCursor();
    // Shows the properties of the cursor's row, which the caller put into edit or append state;
    // stores and posts it on OK, cancels it otherwise.
    void editCurrent();

    dbf::TableModel *mModel = nullptr;
    bool mOpenFailed = false;
};

} // namespace accounts
