#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace accounts {

// Asks for the name of a new account group. The caller reads Edit1 once the
// dialog returned Accepted; the name has passed the name test by then.
class TFrmNewGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmNewGroup(QWidget *parent = nullptr);

    QString groupName() const;

    QLineEdit *Edit1 = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

public slots:
    void BtnOKClick();
};

} // namespace accounts
