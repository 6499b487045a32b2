#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QMdiArea;
class QPushButton;
class QTableView;
namespace qmk {
class TQMKPlace;
}

namespace dbf {
class Table;
class TableModel;
}

namespace accounts {

// "Maintain Account Groups": the list of groups in name order, where groups are
// created, deleted and given their properties. An MDI child that exists at most
// once; the main window opens it (after the option check "8") and keeps its group
// tree in step through the signals.
class TFrmAccountGroups : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmAccountGroups(QWidget *parent = nullptr);
    ~TFrmAccountGroups() override;

    // The captions of the account-group windows open in an MDI area (their
    // object names begin with "FrmAccounts"; each shows its group's name).
    static QStringList openGroupWindowNames(const QMdiArea *area);

    dbf::Table &table() { return *TblAccountGroups; }
    bool tableOpenFailed() const { return mTableOpenFailed; }

signals:
    // A group was created: its node goes at the end of the tree.
    void groupAdded(const QString &name);
    // A group was deleted (or its deletion stopped part way): the tree is filled again.
    void groupDeleted(const QString &name);

public slots:
    void BtnNewClick();
    void BtnDeleteClick();
    void BtnPropertiesClick();
    void BtnCloseClick();
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    // Puts the cursor on the grid's current row; false when there is none.
    bool cursorOnCurrentRow();
    void selectCursorRow();
    void reload();
    QWidget *frame();

    QTableView *mGroupsGrid = nullptr; // the groups, in name order
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnProperties = nullptr;
    QPushButton *BtnClose = nullptr;

    std::unique_ptr<dbf::Table> TblAccountGroups;
    dbf::TableModel *mModel = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;
    bool mTableOpenFailed = false;
    bool mShown = false;
    bool mClosing = false;
};

} // namespace accounts
