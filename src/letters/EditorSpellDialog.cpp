/*
 * Runs the spell check's window, which stays open and is asked one word at a time. ask() fills it
 * through setWord(), places it clear of the word, then waits in a nested event loop. A button, a
 * double-click, Escape or the destructor ends that loop with a Choice. The Change buttons and the
 * default button follow the Change to text through replacementChanged(), and the static
 * placeClearOf() does the placement arithmetic without a window.
 */
#include "letters/EditorSpellDialog.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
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
    mWord->setTextFormat(Qt::PlainText);
    grid->addWidget(mWord, 0, 1);
    auto *changeLabel = new QLabel(QStringLiteral("Change &to:"), this);
    grid->addWidget(changeLabel, 1, 0);
    mChangeTo = new QLineEdit(this);
    mChangeTo->setObjectName(QStringLiteral("EdChangeTo"));
    changeLabel->setBuddy(mChangeTo);
    grid->addWidget(mChangeTo, 1, 1);
    auto *suggestLabel = new QLabel(QStringLiteral("Su&ggestions:"), this);
    grid->addWidget(suggestLabel, 2, 0, Qt::AlignTop);
    mSuggestions = new QListWidget(this);
    mSuggestions->setObjectName(QStringLiteral("LBSuggestions"));
    suggestLabel->setBuddy(mSuggestions);
    grid->addWidget(mSuggestions, 2, 1);
    // A suggestion becomes the replacement when the user selects it (click or arrow
    // keys), not when the list merely receives the focus and marks its first line.
    connect(mSuggestions, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = mSuggestions->selectedItems();
        if (!chosen.isEmpty())
            mChangeTo->setText(chosen.first()->text());
    });
    connect(mSuggestions, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        mChangeTo->setText(item->text());
        answer(Change);
    });
    connect(mChangeTo, &QLineEdit::textChanged, this, &EditorSpellDialog::replacementChanged);
    auto *buttons = new QVBoxLayout;
    auto button = [&](const char *name, const QString &caption, int result) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes default merely by taking the focus, so Enter goes to whichever of
        // Ignore or Change replacementChanged() made default.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, result] { answer(result); });
        return b;
    };
    mIgnore = button("BtnIgnore", QStringLiteral("&Ignore"), Ignore);
    button("BtnIgnoreAll", QStringLiteral("Ignore A&ll"), IgnoreAll);
    mChange = button("BtnChange", QStringLiteral("&Change"), Change);
    mChangeAll = button("BtnChangeAll", QStringLiteral("Change All"), ChangeAll);
    button("BtnAdd", QStringLiteral("&Add"), Add);
    button("BtnCancel", QStringLiteral("Cancel"), Cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
    mIgnore->setDefault(true);
}

EditorSpellDialog::~EditorSpellDialog()
{
    // A dialog destroyed while ask() waits ends the waiting loop with Cancel.
    if (mLoop)
        mLoop->exit(Cancel);
}

QPoint EditorSpellDialog::placeClearOf(const QRect &word, const QRect &frame, const QRect &available, bool keep)
{
    constexpr int kGap = 8; // between the word and the window
    // The word grown by 4 pixels on each side, which the window may not touch. For a word at
    // (100,200) of 50 x 20, below means y = 219 + 1 + 8 = 228 and right means x = 149 + 1 + 8 =
    // 158.
    const QRect clearOf = word.adjusted(-kGap / 2, -kGap / 2, kGap / 2, kGap / 2);
    auto inside = [&](QPoint p) {
        if (available.isEmpty())
            return p;
        // QRect::right() is left + width - 1, hence the + 1. A 400-wide frame on an area 1920 wide
        // from 0 keeps x at 1520 or less. When no area is known, nothing is clamped.
        p.setX(qMax(available.left(), qMin(p.x(), available.right() + 1 - frame.width())));
        p.setY(qMax(available.top(), qMin(p.y(), available.bottom() + 1 - frame.height())));
        return p;
    };
    // The window keeps its place only when clamping would not move it and it stays clear of the
    // word.
    if (keep && inside(frame.topLeft()) == frame.topLeft()
        && !QRect(frame.topLeft(), frame.size()).intersects(clearOf))
        return frame.topLeft();
    if (word.isEmpty())
        return inside(frame.topLeft());
    const QPoint candidates[] = {
        {word.left(), word.bottom() + 1 + kGap},           // below
        {word.right() + 1 + kGap, word.top()},             // right
        {word.left() - kGap - frame.width(), word.top()},  // left
        {word.left(), word.top() - kGap - frame.height()}, // above
    };
    // Each candidate is clamped first, so a clamped place is taken if it still clears the word.
    for (const QPoint &c : candidates) {
        const QPoint p = inside(c);
        if (!QRect(p, frame.size()).intersects(clearOf))
            return p;
    }
    // A screen too small for any clear place: below the word, as far as the screen lets it.
    return inside(candidates[0]);
}

void EditorSpellDialog::placeClearOf(const QRect &word)
{
    // Before the window is first shown its frame is not known yet: a title bar's worth is allowed.
    const QRect frame = isVisible() ? frameGeometry() : QRect(pos(), size() + QSize(0, 32));
    const QRect available = screen() ? screen()->availableGeometry() : QRect();
    // keep is false before the first showing, so the window's old place counts for nothing then.
    const QPoint to = placeClearOf(word, frame, available, isVisible());
    if (to != frame.topLeft())
        move(to);
}

int EditorSpellDialog::ask(const QString &word, const QStringList &suggestions, const QRect &wordOnScreen)
{
    setWord(word, suggestions);
    if (!isVisible()) {
        // The window is sized to its contents before it is placed, so the frame kept off the word
        // is the real one. show() is used instead of exec(), so the window stays up between words.
        adjustSize();
        placeClearOf(wordOnScreen);
        setWindowModality(Qt::ApplicationModal);
        show();
    } else {
        placeClearOf(wordOnScreen);
    }
    raise();
    activateWindow();
    mIgnore->setFocus();
    // answer() exits this loop with the choice, which exec() then returns.
    QEventLoop loop;
    mLoop = &loop;
    const int choice = loop.exec();
    mLoop = nullptr;
    return choice;
}

void EditorSpellDialog::setWord(const QString &word, const QStringList &suggestions)
{
    mCurrent = word;
    mWord->setText(word);
    // Signals are blocked so that clearing and refilling the list does not fire
    // itemSelectionChanged and overwrite Change to. With row -1, nothing is selected until the
    // user picks.
    const QSignalBlocker block(mSuggestions);
    mSuggestions->clear();
    mSuggestions->addItems(suggestions);
    mSuggestions->setCurrentRow(-1);
    // The word itself until the user picks or types another: Enter ignores it.
    mChangeTo->setText(word);
    // This runs against the new mCurrent, so the buttons are judged for this word.
    replacementChanged();
}

QString EditorSpellDialog::replacement() const
{
    return mChangeTo->text();
}

void EditorSpellDialog::replacementChanged()
{
    const QString text = mChangeTo->text();
    // For the word "teh", a Change to text of "teh" or blanks leaves Change and Change All off
    // with Ignore as the default. "the" turns them on and makes Change the default.
    const bool chosen = !text.trimmed().isEmpty() && text != mCurrent;
    mChange->setEnabled(chosen);
    mChangeAll->setEnabled(chosen);
    // Enter changes the word only to a replacement the user chose.
    mChange->setDefault(chosen);
    mIgnore->setDefault(!chosen);
}

void EditorSpellDialog::answer(int choice)
{
    // Outside ask(), as when the dialog runs under exec(), the choice ends the dialog as its
    // result.
    if (mLoop)
        mLoop->exit(choice);
    else
        done(choice);
}

void EditorSpellDialog::reject()
{
    // Escape and closing the window end the wait as Cancel, not as QDialog::Rejected.
    answer(Cancel);
}

} // namespace letters
