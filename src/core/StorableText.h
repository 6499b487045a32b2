#pragma once

#include <QString>

class QWidget;

namespace qmk {

// Text typed into a box is refused before it reaches a table when the tables' code page
// (Windows-1252) has no byte for one of its characters: the user is told which box and which
// character, in the program's words, and what was typed stays for the user to put right.
class StorableText
{
public:
    // Where the text holds its first character the tables cannot store (-1: none). Line breaks and
    // tabs are storable.
    static int unstorableAt(const QString &text);
    // The message that refuses it, naming the box by its caption.
    static QString unstorableMessage(const QString &caption, const QString &text, int at);
    // How many code units the character at `at` takes (2 outside the basic plane).
    static int lengthAt(const QString &text, int at);

    // The caption the user knows a box by: its label (a buddy or a form row's label, without "&"
    // and ":"), with its group's title before it when the window has two labels alike. Empty when
    // the box has no label.
    static QString captionOf(const QWidget *box);

    // Brings the page the box sits on to the front (a tab the user is not looking at) and gives
    // the box the focus: where a refused box is.
    static void reveal(QWidget *box);

    // Checks one text box (a line, a plain text box or an editable list). False when it holds a
    // character the tables cannot store: the message names the box (by `caption`, else its own
    // caption), the character is selected and the box has the focus.
    static bool check(QWidget *box, const QString &caption = QString());
    // Checks every enabled, writable text box of the window, in the order they were made. False at
    // the first one refused, as check() tells it.
    static bool checkAll(QWidget *window);
};

} // namespace qmk
