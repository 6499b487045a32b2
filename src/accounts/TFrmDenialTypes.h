#pragma once

#include "platform/dbf/Table.h"

#include <QWidget>

class QPushButton;
class QTableView;
namespace qmk {
class TQMKPlace;
}

namespace dbf {
class TableModel;
}

namespace accounts {

// The fixed list of denial types (window "FrmDenialTypes"): users reword the descriptions; the
// numbers, which accounts store, are never added, changed or removed here.
class TFrmDenialTypes : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmDenialTypes(QWidget *parent = nullptr);
    ~TFrmDenialTypes() override;

    dbf::Table TblDenialTypes;
    QTableView *DBGrid1 = nullptr;
    QPushButton *BtnProperties = nullptr;
    QPushButton *BtnClose = nullptr;
    qmk::TQMKPlace *Placement1 = nullptr;

    bool openFailed() const { return mOpenFailed; }
    dbf::TableModel *model() const { return mModel; }

public slots:
    void BtnPropertiesClick();
    void BtnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    dbf::TableModel *mModel = nullptr;
    bool mOpenFailed = false;
};

} // namespace accounts
