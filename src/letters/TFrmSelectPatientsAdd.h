#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace dbf {
class Table;
}

namespace letters {

// "Quick Add New Patients": one new patient of a batch at a time, with a navigator to move
// between them, add, delete, store and undo. The policy carrier is chosen from the carriers on
// file; a name that is not on file can be added as a new carrier on the spot.
class TFrmSelectPatientsAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSelectPatientsAdd(dbf::Table &newPatients, QWidget *parent = nullptr);

    // A carrier name that is not on file: asks, adds the carrier and returns its key; accept
    // tells whether the patient's carrier takes it.
    QString Carrier1NotInList(const QString &newValue, bool &accept);

public slots:
    void priorClick();
    void nextClick();
    void insertClick();
    void deleteClick();
    // Stores the patient on screen; false (staying on it) when a value is not valid.
    bool postClick();
    void cancelClick();
    void accept() override;
    void reject() override;

private:
    struct Field
    {
        QString name;
        QLineEdit *edit = nullptr; // null for POLICY1CAR (the carrier box)
    };

    // The box of a patient field, by the field's name (the box's object name).
    QLineEdit *edit(const QString &field) const;
    void showRow();
    void fillCarriers();
    void addCarrierItem(const QString &name, const QString &key);
    bool resolveCarrier(QString *key);

    dbf::Table &mTable;
    // The patient's fields in the order they are shown.
    QList<Field> mFields;
    // The policy carrier: a name on file, or a new one added on the spot.
    QComboBox *mCarrier = nullptr;
    QPushButton *NavPrior = nullptr;
    QPushButton *NavNext = nullptr;
    QPushButton *NavInsert = nullptr;
    QPushButton *NavDelete = nullptr;
    QPushButton *NavPost = nullptr;
    QPushButton *NavCancel = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    bool mDirty = false;
    bool mShowing = false;
    bool mCarrierCleared = false; // the last new carrier's details were cancelled
};

} // namespace letters
