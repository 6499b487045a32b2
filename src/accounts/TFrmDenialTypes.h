#pragma once

#include "core/TableListWindow.h"

namespace accounts {

// The fixed list of denial types (window "FrmDenialTypes"): users reword the descriptions; the
// numbers, which accounts store, are never added, changed or removed here.
class TFrmDenialTypes : public qmk::TableListWindow
{
    Q_OBJECT
public:
    explicit TFrmDenialTypes(QWidget *parent = nullptr);

public slots:
    // The description is asked for first; only a confirmed one puts the row into edit state.
    void BtnPropertiesClick() override;

private:
    dbf::Table &TblDenialTypes;
};

} // namespace accounts
