#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QTableView;

namespace dbf {
class TableModel;
}

namespace letters {

class BatchLetters;

// "Select Patients for Batch Letters": the group of a batch, the "Include" ticks of its existing
// accounts and the new patients of the batch. Every tick and every new patient is stored in the
// batch's tables as it is entered, so Cancel keeps them too. After OK, Tag holds the number of
// ticked accounts of the group.
class TFrmSelectPatients : public QDialog
{
    Q_OBJECT
public:
    TFrmSelectPatients(BatchLetters &batch, QWidget *parent = nullptr);
    ~TFrmSelectPatients() override;

    int Tag = 0;

    dbf::TableModel *patientsModel() const { return mPatients; }
    dbf::TableModel *newPatientsModel() const { return mNewPatients; }

public slots:
    void LupActGroupChange(int index);
    void BtnAddClick();
    void Button4Click();
    void wwDBGrid1TitleButtonClick(const QString &fieldName);

private:
    void FormCreate();
    void OpenGroupAccounts();
    void buildPatientsModel();
    void buildNewPatientsModel();

    BatchLetters &mBatch;
    QComboBox *LupActGroup = nullptr;
    // The group's accounts, each with its "Include" tick.
    QTableView *mPatientGrid = nullptr;
    // The batch's new patients.
    QTableView *mNewPatientGrid = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *mOkButton = nullptr;
    QPushButton *BtnCancel = nullptr;
    dbf::TableModel *mPatients = nullptr;
    dbf::TableModel *mNewPatients = nullptr;
    bool mFilling = false;
};

} // namespace letters
