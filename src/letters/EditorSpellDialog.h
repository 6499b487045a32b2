#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace letters {

// One misspelt word: the word, up to ten suggestions, and the choices Change,
// Ignore, Add and Cancel. The editor runs the check and asks this dialog word by word.
class EditorSpellDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Change = 10, Ignore, Add, Cancel };

    explicit EditorSpellDialog(QWidget *parent = nullptr);
    void setWord(const QString &word, const QStringList &suggestions);
    // The text to put in place of the word (a suggestion or the text typed).
    QString replacement() const;

private:
    QLabel *mWord = nullptr;
    QLineEdit *mChangeTo = nullptr;
    QListWidget *mSuggestions = nullptr;
};

} // namespace letters
