#pragma once

#include <QDialog>

class QPushButton;
class QTableView;

namespace dbf {
class Table;
class TableModel;
}

namespace qmk {

// The group picker: the names of the account groups over the main window's
// groups table. The chosen group is that table's current row when the dialog
// ends: OK (or a double click), "&New" (result Yes), or Cancel.
class TFrmOpenFile : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ResultNew = 3;

    explicit TFrmOpenFile(dbf::Table &groups, QWidget *parent = nullptr);
    ~TFrmOpenFile() override;

    // The group name of the row that is current.
    QString chosenGroup() const;
    // Whether "&New" is offered: a picker that only chooses among the groups there are hides it.
    void setNewGroupOffered(bool offered);

public slots:
    void DBGrid1DblClick();
    // Ends the dialog as OK with the current row.
    void WMForceClose();

protected:
    bool event(QEvent *e) override;

private:
    void syncCursor();

    QTableView *mGroupGrid = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnOpen = nullptr;
    QPushButton *BtnCancel = nullptr;

    dbf::Table &mGroups;
    dbf::TableModel *mModel = nullptr;
};

} // namespace qmk
