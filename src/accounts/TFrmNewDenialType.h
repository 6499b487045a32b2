#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace accounts {

// The description of one denial type, as the user rewords it (at most 50 characters).
class TFrmNewDenialType : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmNewDenialType(QWidget *parent = nullptr);

    QString description() const;
    void setDescription(const QString &description);

private:
    QLineEdit *mDescription = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;
};

} // namespace accounts
