#include "letters/EditorSpellDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace letters {

EditorSpellDialog::EditorSpellDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SpellDialog"));
    setWindowTitle(QStringLiteral("Spell Check"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    mWord = new QLabel(this);
    mWord->setObjectName(QStringLiteral("LblWord"));
    grid->addWidget(mWord, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Change to:"), this), 1, 0);
    mChangeTo = new QLineEdit(this);
    mChangeTo->setObjectName(QStringLiteral("EdChangeTo"));
    grid->addWidget(mChangeTo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 2, 0, Qt::AlignTop);
    mSuggestions = new QListWidget(this);
    mSuggestions->setObjectName(QStringLiteral("LBSuggestions"));
    grid->addWidget(mSuggestions, 2, 1);
    connect(mSuggestions, &QListWidget::currentTextChanged, mChangeTo, &QLineEdit::setText);
    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *name, const QString &caption, int result) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    button("BtnChange", QStringLiteral("&Change"), Change)->setDefault(true);
    button("BtnIgnore", QStringLiteral("&Ignore"), Ignore);
    button("BtnAdd", QStringLiteral("&Add"), Add);
    button("BtnCancel", QStringLiteral("Cancel"), Cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
}

void EditorSpellDialog::setWord(const QString &word, const QStringList &suggestions)
{
    mWord->setText(word);
    mSuggestions->clear();
    mSuggestions->addItems(suggestions);
    if (!suggestions.isEmpty())
        mSuggestions->setCurrentRow(0);
    else
        mChangeTo->setText(word);
}

QString EditorSpellDialog::replacement() const
{
    return mChangeTo->text();
}

} // namespace letters
