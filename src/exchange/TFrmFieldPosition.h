#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace exchange {

// "Field Position": the start and end columns of one field of a fixed-length import file. The
// caller shows a field in it and reads the boxes after OK.
class TFrmFieldPosition : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmFieldPosition(QWidget *parent = nullptr);

    // Names the field and puts its columns in the boxes.
    void showField(const QString &label, int start, int end);
    // The boxes' text as the user left it; the caller makes the columns of it.
    QString startText() const;
    QString endText() const;

private:
    QLabel *LblField = nullptr;
    QLineEdit *EdStart = nullptr;
    QLineEdit *EdEnd = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
};

} // namespace exchange
