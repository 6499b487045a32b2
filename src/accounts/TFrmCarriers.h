#pragma once

#include "core/TableListWindow.h"

namespace accounts {

// The insurance carrier list (window "FrmCarriers"): find by name, add, edit and delete carriers.
// It keeps its own cursor on Carriers.dbf in name order. A carrier's key names it in every
// account's policies; deleting a carrier leaves the accounts that name it as they are.
class TFrmCarriers : public qmk::TableListWindow
{
    Q_OBJECT
public:
    explicit TFrmCarriers(QWidget *parent = nullptr);

protected:
    // The new carrier's key is its name, numbered when a carrier already has that name or key.
    bool appendNew() override;
    bool editRow() override;
    bool confirmDelete() override;

private:
    dbf::Table &TblCarriers;
};

} // namespace accounts
