/*
 * Builds a find dialog, or a find-and-replace dialog, over a QTextEdit and searches that editor's
 * document. findNext searches forward from the editor's cursor and selects the match. replaceOne
 * changes only a selection that already equals the find text, then moves on through findNext.
 * replaceAll goes through the whole document as one edit block. Messages go through ui::dialogs().
 */
#include "letters/EditorFindDialog.h"

#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

namespace letters {

EditorFindDialog::EditorFindDialog(QTextEdit *edit, bool withReplace, QWidget *parent)
    : QDialog(parent)
    , mEdit(edit)
{
    setObjectName(withReplace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    setWindowTitle(withReplace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto *form = new QFormLayout(this);
    mFind = new QLineEdit(this);
    mFind->setObjectName(QStringLiteral("EdFind"));
    form->addRow(QStringLiteral("Find what:"), mFind);
    // mReplace stays null without withReplace; setReplaceText and both replace methods check it
    // for that.
    if (withReplace) {
        mReplace = new QLineEdit(this);
        mReplace->setObjectName(QStringLiteral("EdReplace"));
        form->addRow(QStringLiteral("Replace with:"), mReplace);
    }
    mCase = new QCheckBox(QStringLiteral("Match case"), this);
    mCase->setObjectName(QStringLiteral("CbMatchCase"));
    mWhole = new QCheckBox(QStringLiteral("Whole words only"), this);
    mWhole->setObjectName(QStringLiteral("CbWholeWord"));
    form->addRow(mCase);
    form->addRow(mWhole);
    auto *row = new QHBoxLayout;
    auto *next = new QPushButton(QStringLiteral("Find Next"), this);
    next->setObjectName(QStringLiteral("BtnFindNext"));
    // As the default button, Find Next is what Enter in the find field triggers.
    next->setDefault(true);
    row->addWidget(next);
    connect(next, &QPushButton::clicked, this, &EditorFindDialog::findNext);
    if (withReplace) {
        auto *one = new QPushButton(QStringLiteral("Replace"), this);
        one->setObjectName(QStringLiteral("BtnReplace"));
        auto *all = new QPushButton(QStringLiteral("Replace All"), this);
        all->setObjectName(QStringLiteral("BtnReplaceAll"));
        row->addWidget(one);
        row->addWidget(all);
        connect(one, &QPushButton::clicked, this, &EditorFindDialog::replaceOne);
        // The count is shown even when it is zero.
        connect(all, &QPushButton::clicked, this, [this] {
            const int n = replaceAll();
            ui::dialogs().information(QStringLiteral("%1 occurrence(s) replaced.").arg(n));
        });
    }
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    row->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    form->addRow(row);
}

void EditorFindDialog::setFindText(const QString &text)
{
    mFind->setText(text);
}

void EditorFindDialog::setReplaceText(const QString &text)
{
    if (mReplace)
        mReplace->setText(text);
}

// Unchecked boxes leave the flags empty, so the search ignores case and matches inside words.
static QTextDocument::FindFlags flagsOf(const QCheckBox *matchCase, const QCheckBox *whole)
{
    QTextDocument::FindFlags flags;
    if (matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (whole->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

bool EditorFindDialog::findNext()
{
    const QString text = mFind->text();
    // An empty find text returns false without showing any message.
    if (text.isEmpty())
        return false;
    const auto flags = flagsOf(mCase, mWhole);
    // A selection is searched past, so each click moves on. If the only match lies before the
    // cursor, this returns null and the search from 0 finds it.
    QTextCursor found = mEdit->document()->find(text, mEdit->textCursor(), flags);
    if (found.isNull())
        found = mEdit->document()->find(text, 0, flags);
    if (found.isNull()) {
        ui::dialogs().information(QStringLiteral("The text \"%1\" was not found.").arg(text));
        return false;
    }
    mEdit->setTextCursor(found);
    return true;
}

void EditorFindDialog::replaceOne()
{
    QTextCursor cursor = mEdit->textCursor();
    const Qt::CaseSensitivity cs = mCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Case matters here, but the whole-word option does not, and the selection must equal the find
    // text exactly. With "abc" and Match case unchecked, a selected "ABC" is replaced. Otherwise
    // nothing changes, and the findNext below only selects the next match.
    if (cursor.hasSelection() && cursor.selectedText().compare(mFind->text(), cs) == 0) {
        // Without a replace field the match is deleted.
        cursor.insertText(mReplace ? mReplace->text() : QString());
        emit textReplaced();
    }
    findNext();
}

int EditorFindDialog::replaceAll()
{
    const QString text = mFind->text();
    if (text.isEmpty())
        return 0;
    const auto flags = flagsOf(mCase, mWhole);
    QTextDocument *doc = mEdit->document();
    QTextCursor edit(doc);
    // The edit block makes every insertion below a single undo step.
    edit.beginEditBlock();
    int count = 0;
    // This search starts at the top whatever the cursor's position.
    QTextCursor found = doc->find(text, 0, flags);
    while (!found.isNull()) {
        found.insertText(mReplace ? mReplace->text() : QString());
        ++count;
        // Go on after the text just put in, so a replacement holding the text is not found again.
        found = doc->find(text, found.position(), flags);
    }
    edit.endEditBlock();
    // The signal is emitted once per run, and only when something was replaced.
    if (count)
        emit textReplaced();
    return count;
}

} // namespace letters
