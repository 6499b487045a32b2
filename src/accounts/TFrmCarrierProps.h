#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dbf {
class Table;
}

// A carrier's properties. The opener puts its carrier cursor into edit or append state, binds
// it, shows the dialog, and on OK stores the controls back and posts the row (cancels it
// otherwise). Controls of a dialog that is not bound show nothing.
class TFrmCarrierProps : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmCarrierProps(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;        // CARRIER, read only
    QLineEdit *Edit2 = nullptr;        // NAME
    QPlainTextEdit *MemoPol1 = nullptr; // ADDRESS
    QLineEdit *EdContact = nullptr;    // MISC5
    QLineEdit *EdPolicy1Ph = nullptr;  // PHONE
    QLineEdit *EdPolicy1Fax = nullptr; // FAX
    QLineEdit *EdUser1 = nullptr;      // MISC1
    QLineEdit *EdUser2 = nullptr;      // MISC2
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Shows the cursor's current row (its edit buffer).
    void bind(const dbf::Table &carrier);
    // Writes the editable controls into the cursor's edit buffer.
    void store(dbf::Table &carrier) const;
};
