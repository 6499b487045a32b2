#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dbf {
class Table;
}

namespace accounts {

// A carrier's properties. The opener puts its carrier cursor into edit or append state, binds
// it, shows the dialog, and on OK stores the controls back and posts the row (cancels it
// otherwise). Controls of a dialog that is not bound show nothing.
class TFrmCarrierProps : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmCarrierProps(QWidget *parent = nullptr);

    // Shows the cursor's current row (its edit buffer). Without the contact, its box stays
    // empty and greyed: a carrier added from a policy is not given a contact here, and a box
    // that took typing without keeping it would lose what the user typed.
    void bind(const dbf::Table &carrier, bool withContact = true);
    // Writes the editable controls into the cursor's edit buffer.
    void store(dbf::Table &carrier) const;

    // The dialog for a carrier added from a policy's carrier list: every field but the contact,
    // shown modally; OK writes them into the new row. Installed as the program's carrier
    // properties (qmk::CarrierOnTheFly).
    static bool editNewCarrier(dbf::Table &carriers, QWidget *parent);

private:
    QLineEdit *mCarrierKey = nullptr;   // CARRIER, read only
    QLineEdit *mCarrierName = nullptr;  // NAME
    QPlainTextEdit *mAddress = nullptr; // ADDRESS
    QLineEdit *EdContact = nullptr;     // MISC5
    QLineEdit *EdPolicy1Ph = nullptr;   // PHONE
    QLineEdit *EdPolicy1Fax = nullptr;  // FAX
    QLineEdit *EdUser1 = nullptr;       // MISC1
    QLineEdit *EdUser2 = nullptr;       // MISC2
    QPushButton *mOkButton = nullptr;
    QPushButton *mCancelButton = nullptr;
    bool mWithContact = true;
};

} // namespace accounts
