#pragma once

#include "exchange/ConfigSetLists.h"

#include <QDialog>

class QGroupBox;
class QHBoxLayout;
class QHeaderView;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace exchange {

class TFrmFieldPosition;

// "Import Configuration Set": chooses the labels of an import file's values and their order, the
// layout (separated values or fixed columns), the separator and delimiter, and the database
// (accounts or notes). It reads the selection from the set file each time it is shown or the
// database is switched; its opener saves it after OK.
class TFrmConfigSet : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmConfigSet(QWidget *parent = nullptr, TFrmFieldPosition *fieldPosition = nullptr);

    // The set whose [Fields] the lists are loaded from.
    void setConfigSetPath(const QString &path) { mPath = path; }
    QString configSetPath() const { return mPath; }

    exchange::ImportLabels::Database database() const;
    void setDatabase(exchange::ImportLabels::Database database);
    bool isFixedLength() const;
    void setFixedLength(bool fixed);
    QString separator() const;
    QString delimiter() const;
    void setSeparator(const QString &text);
    void setDelimiter(const QString &text);
    QStringList selectedItems() const { return mLists.selected(); }

public slots:
    void FormShow();
    void RdBtnAccountClick();
    void BtnRightClick();
    void BtnLeftClick();
    void BtnUpClick();
    void BtnDownClick();
    void LBSelectedDblClick();
    void LBAvailableClick();
    void LBSelectedClick();
    void ImportTypeClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The groups and rows of controls, top to bottom.
    QGroupBox *buildStructureGroup();
    QGroupBox *buildDatabaseGroup();
    QHBoxLayout *buildFieldLists();
    void fitListsToLabels();
    QHBoxLayout *buildButtons();
    void LoadSelectedFields();
    void UpdateListButtons();
    void fillWidgets(int selectedIndex);
    int selectedIndex() const;

    QRadioButton *RdBtnVariable = nullptr;
    QRadioButton *RdBtnFixed = nullptr;
    QLineEdit *EdSeparator = nullptr;
    QLineEdit *EdDelimiter = nullptr;
    QRadioButton *RdBtnAccount = nullptr;
    QRadioButton *RdBtnNotes = nullptr;
    QListWidget *LBAvailable = nullptr;
    QTreeWidget *LBSelected = nullptr;
    // The column headings of the selected fields: label, start and end.
    QHeaderView *mSelectedHeader = nullptr;
    QPushButton *BtnRight = nullptr;
    QPushButton *BtnLeft = nullptr;
    QPushButton *BtnUp = nullptr;
    QPushButton *BtnDown = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnEdit = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    QString mPath;
    exchange::ConfigSetLists mLists;
    TFrmFieldPosition *mFieldPosition = nullptr;
};

} // namespace exchange
