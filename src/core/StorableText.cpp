/*
 * Refuses typed text that the tables' Windows-1252 code page cannot hold. checkAll walks a
 * window's enabled, writable text boxes and calls check on each one. check finds the first
 * unstorable character with unstorableAt and names the box by the caption it was given, else by
 * captionOf. It then shows unstorableMessage, selects that character (one or two code units, by
 * lengthAt) and calls reveal to bring its tab page forward and focus the box. captionOf climbs
 * from the box to its window to find its label, and when that label appears more than once it adds
 * a group title or tab text.
 */
#include "core/StorableText.h"

#include "platform/richtext/RtfCharset.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>

namespace qmk {

namespace {

// Every "&" and ":" goes, so "&Phone No.:" becomes "Phone No." and compares equal to a label
// written without them.
QString cleanCaption(QString t)
{
    return t.remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
}

// The box a caption belongs to: the line inside an editable list is known by the list's label.
const QWidget *labelledBox(const QWidget *box)
{
    // A label is buddied to the editable list itself, not to the line inside it, so the list is
    // the widget whose label is looked up.
    if (auto *combo = qobject_cast<const QComboBox *>(box->parentWidget()))
        if (combo->lineEdit() == box)
            return combo;
    return box;
}

} // namespace

int StorableText::unstorableAt(const QString &text)
{
    // The walk is over UTF-16 code units, so the index returned is a code-unit index; lengthAt
    // widens it to two when it lands on a high surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Any other unit without a Windows-1252 byte ends the walk at once, so only the first such
        // character is ever reported.
        if (c != u'\n' && c != u'\r' && c != u'\t' && richtext::RtfCharset::toCp1252(c) < 0)
            return int(i);
    }
    return -1;
}

int StorableText::lengthAt(const QString &text, int at)
{
    // An index outside the text counts as one unit.
    return at >= 0 && at < text.size() && text[at].isHighSurrogate() ? 2 : 1;
}

QString StorableText::unstorableMessage(const QString &caption, const QString &text, int at)
{
    // A character outside the basic plane is one character to the user, two code units here.
    const QString shown = text.mid(at, lengthAt(text, at));
    // The code point is written in upper-case hex, padded to at least four digits: Greek capital
    // omega gives "U+03A9", and a pair decoded by toUcs4 gives five digits, as in "U+1F600".
    return QStringLiteral("%1 cannot hold the character \u201c%2\u201d (U+%3). Please type it another way.")
        .arg(caption, shown,
             QStringLiteral("%1")
                 .arg(int(QStringView(shown).toUcs4().value(0)), 4, 16, QLatin1Char('0'))
                 .toUpper());
}

QString StorableText::captionOf(const QWidget *widget)
{
    const QWidget *box = labelledBox(widget);
    QString label;
    // Each ancestor up to and including the window is tried in turn: first as the holder of a form
    // layout whose row label is the box, then for any label below it whose buddy is the box. The
    // nearest ancestor that yields a label wins.
    for (QWidget *w = box->parentWidget(); w && label.isEmpty(); w = w->parentWidget()) {
        if (auto *form = qobject_cast<QFormLayout *>(w->layout()))
            if (auto *l = qobject_cast<QLabel *>(form->labelForField(const_cast<QWidget *>(box))))
                label = cleanCaption(l->text());
        if (label.isEmpty())
            for (QLabel *l : w->findChildren<QLabel *>())
                if (l->buddy() == box)
                    label = cleanCaption(l->text());
        if (w->isWindow())
            break;
    }
    if (label.isEmpty())
        return label;
    // "Name" and "Phone" read more than once in a window: the group they sit in tells them apart.
    int same = 0;
    // The box's own label is among those counted, so a count of two or more means another label in
    // the window reads the same.
    for (QLabel *l : box->window()->findChildren<QLabel *>())
        same += cleanCaption(l->text()).compare(label, Qt::CaseInsensitive) == 0 ? 1 : 0;
    if (same < 2)
        return label;
    // Else the tab page it sits on ("Status Types 1", "Priority Levels 1").
    for (QWidget *w = box->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *group = qobject_cast<QGroupBox *>(w)) {
            const QString title = cleanCaption(group->title());
            if (!title.isEmpty() && !label.startsWith(title, Qt::CaseInsensitive))
                return title + QLatin1Char(' ') + label;
            break;
        }
        // A tab page's parent is the tab widget's inner stack, whose parent is the tab widget;
        // indexOf confirms that w really is one of its pages.
        QWidget *stack = w->parentWidget();
        if (auto *tabs = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr))
            if (const int i = tabs->indexOf(w); i >= 0) {
                QString number = label;
                // A trailing dot is dropped, so "1." on the "Status Types" page reads "Status
                // Types 1".
                if (number.endsWith(QLatin1Char('.')))
                    number.chop(1);
                return cleanCaption(tabs->tabText(i)) + QLatin1Char(' ') + number;
            }
    }
    return label;
}

bool StorableText::check(QWidget *box, const QString &caption)
{
    // An editable list is read through its line. Any other kind of widget gives empty text, which
    // always passes.
    QLineEdit *line = qobject_cast<QLineEdit *>(box);
    if (auto *combo = qobject_cast<QComboBox *>(box))
        line = combo->lineEdit();
    auto *memo = qobject_cast<QPlainTextEdit *>(box);
    const QString text = line ? line->text() : memo ? memo->toPlainText() : QString();
    const int at = unstorableAt(text);
    if (at < 0)
        return true;
    QString name = caption.isEmpty() ? captionOf(box) : caption;
    if (name.isEmpty())
        name = QStringLiteral("This box");
    ui::dialogs().error(unstorableMessage(name, text, at));
    const int length = lengthAt(text, at);
    // The selection covers both units of a surrogate pair, so the whole character the user sees is
    // marked.
    if (line) {
        line->setSelection(at, length);
    } else if (memo) {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(at);
        cursor.setPosition(at + length, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }
    reveal(box);
    return false;
}

void StorableText::reveal(QWidget *box)
{
    // Every tab page between the box and its window is made current, so a box on a tab nested
    // within another tab is shown too.
    for (QWidget *w = box; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget *stack = w->parentWidget();
        if (auto *tabs = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr))
            if (const int i = tabs->indexOf(w); i >= 0)
                tabs->setCurrentIndex(i);
    }
    box->setFocus(Qt::OtherFocusReason);
}

bool StorableText::checkAll(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Disabled boxes are never checked.
        if (!w->isEnabled())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            // An editable list's line is checked as its list; a password is stored as its hash.
            if (line->isReadOnly() || qobject_cast<QComboBox *>(line->parentWidget())
                || line->echoMode() != QLineEdit::Normal)
                continue;
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            if (memo->isReadOnly())
                continue;
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (!combo->isEditable() || !combo->lineEdit())
                continue;
        } else {
            continue;
        }
        // Checking stops at the first refusal, so the user sees one message and one focused box.
        if (!check(w))
            return false;
    }
    return true;
}

} // namespace qmk
