#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace dbf {
class Table;
}

namespace accounts {

// Asks for the name of a new insurance carrier. A blank name is refused, and a name some carrier
// already has is taken only when the user confirms it.
class TFrmNewCarrier : public QDialog
{
    Q_OBJECT
public:
    // carriers: the carriers window's cursor, searched on its NAME tag (tag and place are kept).
    explicit TFrmNewCarrier(dbf::Table &carriers, QWidget *parent = nullptr);

    QString carrierName() const;

    // Whether a carrier of that NAME exists, compared as the NAME tag compares.
    static bool nameExists(dbf::Table &carriers, const QString &name);

public slots:
    void BtnOKClick();

private:
    QLineEdit *mCarrierName = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    dbf::Table &mCarriers;
};

} // namespace accounts
