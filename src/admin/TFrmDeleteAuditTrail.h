#pragma once

#include "core/DateBox.h"

#include <QDate>
#include <QDialog>

class QRadioButton;

namespace admin {

// "Delete Audit Trail Records": all entries, or those before a day.
class TFrmDeleteAuditTrail : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmDeleteAuditTrail(QWidget *parent = nullptr);

    bool deleteAll() const;
    QDate priorTo() const;

private:
    void updateDateEnabled();

    QRadioButton *RbAll = nullptr;
    QRadioButton *RbPriorTo = nullptr;
    qmk::DateBox *DtpPriorTo = nullptr;
};

} // namespace admin
