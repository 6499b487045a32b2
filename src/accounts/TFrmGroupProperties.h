#pragma once

#include <QDialog>
#include <QList>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace dbf {
class Table;
}

namespace accounts {

// The properties of one account group: description, provider address, letter
// margins, header and footer. Its own cursor on AccountGroups.dbf is put on the
// caller's row; a change puts the row into edit state (taking its lock), "OK"
// posts it and "Cancel" drops the changes.
class TFrmGroupProperties : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmGroupProperties(QWidget *parent = nullptr);
    ~TFrmGroupProperties() override;

    // Puts the dialog's cursor on the row current in `groups` (the same table)
    // and shows it; false when there is no such row.
    bool showRowOf(const dbf::Table &groups);
    dbf::Table &table() { return *TblActGroups; }

public slots:
    void BtnOkClick();
    void BtnCancelClick();
    void CkBxDefaultProviderClick();
    void CkBxDefaultLetterClick();
    // Shared by "Header Detail..." and "Footer Detail...": the sender says which.
    void BtnFooterClick();

    void reject() override;

private:
    struct Binding
    {
        QLineEdit *edit = nullptr;
        QString field;
        bool numeric = false;
    };

    void FormCreate();
    QLineEdit *addEdit(const char *name, const QString &field, int maxLength, bool numeric = false);
    void loadRow();
    bool beginEdit();
    void writeField(const Binding &binding);
    void writeCheck(QCheckBox *box, const QString &field);
    void editMemo(const QString &field, const QString &caption);
    void setEditColour(QLineEdit *edit, bool buttonFace);
    void setEditable(bool editable);

    QLineEdit *mGroupName = nullptr; // read only
    QLineEdit *mDescription = nullptr;
    QCheckBox *CkBxDefaultProvider = nullptr;
    QCheckBox *CkBxDefaultLetter = nullptr;
    QTabWidget *mPages = nullptr;          // "Provider", then "Letters"
    QGroupBox *mProviderAddress = nullptr; // "Provider Address:"
    QGroupBox *mLetterMargins = nullptr;   // "Default Letter Margins:"
    QPushButton *BtnHeader = nullptr;
    QPushButton *BtnFooter = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    std::unique_ptr<dbf::Table> TblActGroups;
    QList<Binding> mBindings;
    QList<QLineEdit *> mProviderEdits;
    QList<QLineEdit *> mMarginEdits;
    bool mHasRow = false;
    bool mLoading = false;
    bool mReadOnly = false;
};

} // namespace accounts
