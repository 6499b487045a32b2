#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QRadioButton;

namespace qmk {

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
    QDateEdit *DtpPriorTo = nullptr;
};

} // namespace qmk
