#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTextEdit;

namespace letters {

// Find and, when asked for, replace in the editor's text. Messages go through the
// dialog service.
class EditorFindDialog : public QDialog
{
    Q_OBJECT
public:
    EditorFindDialog(QTextEdit *edit, bool withReplace, QWidget *parent = nullptr);

    void setFindText(const QString &text);
    void setReplaceText(const QString &text);

public slots:
    // Selects the next occurrence after the cursor (wrapping to the start once).
    bool findNext();
    // Replaces the selected occurrence and finds the next one.
    void replaceOne();
    // Replaces every occurrence in one undo step; returns how many.
    int replaceAll();

signals:
    void textReplaced();

private:
    QTextEdit *mEdit;
    QLineEdit *mFind = nullptr;
    QLineEdit *mReplace = nullptr;
    QCheckBox *mCase = nullptr;
    QCheckBox *mWhole = nullptr;
};

} // namespace letters
