#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace exchange {

// "Field Position": the start and end columns of one field of a fixed-length import file. The
// caller fills the label and the boxes and reads the boxes after OK.
class TFrmFieldPosition : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmFieldPosition(QWidget *parent = nullptr);

    QLabel *LblField = nullptr;
    QLineEdit *EdStart = nullptr;
    QLineEdit *EdEnd = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
};

} // namespace exchange
