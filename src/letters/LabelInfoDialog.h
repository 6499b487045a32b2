#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace dbf {
class Table;
}

namespace letters {

// "Edit Label Information": one queue row at a time on the print window's own
// cursor, with buttons to move, insert, delete, edit, post and cancel. Changes
// typed into the fields are posted when the row is left or the dialog closes.
class LabelInfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LabelInfoDialog(dbf::Table &queue, QWidget *parent = nullptr);

public slots:
    void First();
    void Prior();
    void Next();
    void Last();
    void Insert();
    void Delete();
    void Edit();
    void Post();
    void Cancel();
    void done(int result) override;
    // Ends at once without keeping what was typed (the session is ending).
    void forceClose();

private:
    void showRow();
    bool postIfChanged();
    bool guarded(const std::function<void()> &step);

    dbf::Table &mQueue;
    bool mShowing = false;
    bool mChanged = false;
    QCheckBox *mInclude = nullptr;
    QLineEdit *mContact = nullptr;
    QLineEdit *mName = nullptr;
    QPlainTextEdit *mAddress = nullptr;
};

} // namespace letters
