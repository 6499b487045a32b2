#pragma once

#include "platform/dbf/Table.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QTextDocument;
class QTextEdit;

namespace letters {

// "Create Letter File": writes the master letters of one state, each between the
// practice's header and footer, into one rich-text file with a contents list
// beside it, in a folder the maintainer picks. No menu leads here.
class TFrmMakeLetters : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmMakeLetters(QWidget *parent = nullptr);
    ~TFrmMakeLetters() override;

    static int execute(QWidget *parent);

    QTextDocument *combined() const { return mCombined; }

public slots:
    void Button1Click();

private:
    dbf::Table TblConfig;
    QLineEdit *mEdState = nullptr;
    QTextEdit *mView = nullptr;        // the letter being written
    QListWidget *mLbLetters = nullptr; // the contents lines
    QTextDocument *mCombined = nullptr;
};

} // namespace letters
