#pragma once

#include "accounts/LabelQueue.h"

#include <QDialog>
#include <QList>

#include <array>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dbf {
class Table;
}

namespace accounts {

// "Add Label to Print Queue": the patient's address and the addresses of the carriers of the
// account's three policies, each in a block the user may change and tick; OK queues one label
// per ticked block, in the order shown.
class TFrmAddLabel : public QDialog
{
    Q_OBJECT
public:
    // Fills the blocks from the account cursor's current row; a policy's block is filled when
    // its carrier key is on file (looked up on the carriers cursor's CARRIER tag).
    TFrmAddLabel(const dbf::Table &account, dbf::Table &carriers, QWidget *parent = nullptr);

    static constexpr int BlockCount = 4; // patient, policy 1, policy 2, policy 3

    // The labels of the ticked blocks, in the order of the blocks; the address lines are
    // separated by CR LF.
    QList<LabelEntry> chosenLabels() const;

private:
    struct Block
    {
        QLineEdit *contact = nullptr; // the attention line
        QLineEdit *name = nullptr;
        QPlainTextEdit *address = nullptr;
        QCheckBox *add = nullptr; // "Add to Queue"
    };
    std::array<Block, BlockCount> mBlocks;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
};

} // namespace accounts
