#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QTableView;

namespace dbf {
class Table;
class TableModel;
}

namespace accounts {

// "Patient Account Lookup": the accounts of the group in a grid over the caller's second cursor,
// in any of the eight orders, with a search box on the grid's order. On OK the cursor stands on
// the chosen account, in the order the user left it in.
class TFrmAcctLookup : public QDialog
{
    Q_OBJECT

public:
    // accountTable: the caller's second cursor on the group's accounts. statusList: the status
    // names as "name" TAB "number", for the Status column.
    TFrmAcctLookup(dbf::Table *accountTable, const QStringList &statusList, QWidget *parent = nullptr);

    dbf::TableModel *model() const { return mModel; }

public slots:
    void CmBxIndexChange(int position);
    void EdSearchChange(const QString &text);
    void accept() override;

private:
    void selectCursorRow();

    dbf::Table *mAccounts;
    QStringList mStatusList;
    dbf::TableModel *mModel = nullptr;
    QTableView *mGrid = nullptr;
    QLineEdit *mSearch = nullptr;
    QComboBox *mSortBox = nullptr;
};

} // namespace accounts
