/*
 * Implements the date box. The typed text is read through DateFormat's parser and rewritten in the
 * short format once editing finishes. check() validates the text on demand, reports a problem in a
 * dialog and puts the focus back.
 */
#include "core/DateBox.h"

#include "core/DateFormat.h"
#include "platform/ui/Dialogs.h"

namespace qmk {

DateBox::DateBox(QWidget *parent)
    : QLineEdit(parent)
{
    // Room for the widest date of the format, and the format itself as the hint.
    setPlaceholderText(DateFormat::shortFormat().toUpper());
    setToolTip(QStringLiteral("Type the date as %1; the separators may be left out.")
                   .arg(DateFormat::formatDate(QDate(2026, 12, 31))));
    setMaxLength(20);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        const QDate d = date();
        if (!d.isValid())
            return; // left as typed: refused, with a message, where the value is taken
        const QString shown = DateFormat::formatDate(d);
        // The text is rewritten only when it differs, since setText on a QLineEdit moves the
        // cursor and clears its undo history.
        if (text() != shown)
            setText(shown);
    });
}

QDate DateBox::date() const
{
    const QString typed = text().trimmed();
    return typed.isEmpty() ? QDate() : DateFormat::parseDate(typed);
}

void DateBox::setDate(const QDate &date)
{
    setText(date.isValid() ? DateFormat::formatDate(date) : QString());
}

bool DateBox::check()
{
    const QString typed = text().trimmed();
    // An empty box passes only when empty is allowed; typed text passes only when it reads as a
    // date.
    if (typed.isEmpty() ? mEmptyAllowed : date().isValid())
        return true;
    const QString name = mCaption.isEmpty() ? QStringLiteral("the date") : mCaption;
    ui::dialogs().error(typed.isEmpty() ? QStringLiteral("Please type a date in %1 (as %2).")
                                              .arg(name, DateFormat::formatDate(QDate(2026, 12, 31)))
                                        : QStringLiteral("'%1' is not a valid date for %2.").arg(typed, name));
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

} // namespace qmk
