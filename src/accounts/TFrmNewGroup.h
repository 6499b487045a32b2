#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace accounts {

// Asks for the name of a new account group. The caller reads groupName() once the
// dialog returned Accepted; the name has passed the name test by then.
class TFrmNewGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmNewGroup(QWidget *parent = nullptr);

    QString groupName() const;

public slots:
    void BtnOKClick();

private:
    QLineEdit *mGroupName = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
};

} // namespace accounts
