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

    // Shows the word (opening the window the first time) and waits for the choice. wordOnScreen
    // is where the word stands on the screen: the window keeps its place unless it would cover
    // the word, and then moves beside or below it.
    int ask(const QString &word, const QStringList &suggestions, const QRect &wordOnScreen = QRect());
    // Where a window with this frame goes so that it does not cover the word: where it is when
    // that is clear of the word (and inside the screen), else below the word, else right of
    // it, left of it, above it; always inside the available area when it fits there.
    static QPoint placeClearOf(const QRect &word, const QRect &frame, const QRect &available, bool keep);
    void setWord(const QString &word, const QStringList &suggestions);
    // The text to put in place of the word (a suggestion or the text typed).
    QString replacement() const;

protected:
    void reject() override;

private:
    void answer(int choice);
    void placeClearOf(const QRect &word);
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
