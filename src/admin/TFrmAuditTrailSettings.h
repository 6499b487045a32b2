#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace admin {

// "Audit Trail Settings": the workstation's [AT] settings in QMK.INI. Writing an
// entry is switched on and off at the next start, not at once.
class TFrmAuditTrailSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAuditTrailSettings(QWidget *parent = nullptr);

public slots:
    void BtnOKClick();

private:
    QCheckBox *CbDisable = nullptr;
    QCheckBox *CbWarn = nullptr;
    QLineEdit *EdWarnSize = nullptr;
};

} // namespace admin
