#pragma once

#include <QDialog>

class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace letters {

// The spell check's window: one misspelt word at a time, up to ten suggestions, and
// the choices Ignore, Ignore All, Change, Change All, Add and Cancel. It stays open
// in one place for the whole check: the editor asks it word by word with ask().
// Nothing is replaced unless the user picked or typed the replacement: Enter means
// Ignore until then.
class EditorSpellDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Change = 10, Ignore, Add, Cancel, IgnoreAll, ChangeAll };

    explicit EditorSpellDialog(QWidget *parent = nullptr);
    ~EditorSpellDialog() override;

    // Shows the word (opening the window the first time) and waits for the choice.
    int ask(const QString &word, const QStringList &suggestions);
    void setWord(const QString &word, const QStringList &suggestions);
    // The text to put in place of the word (a suggestion or the text typed).
    QString replacement() const;

protected:
    void reject() override;

private:
    void answer(int choice);
    void replacementChanged();

    QLabel *mWord = nullptr;
    QLineEdit *mChangeTo = nullptr;
    QListWidget *mSuggestions = nullptr;
    QPushButton *mIgnore = nullptr;
    QPushButton *mChange = nullptr;
    QPushButton *mChangeAll = nullptr;
    QEventLoop *mLoop = nullptr;
    QString mCurrent;
};

} // namespace letters
