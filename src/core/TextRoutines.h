#pragma once

#include <QString>

namespace qmk {

// Short text and number routines shared by every window. Positions count from 1.

// Position of the first sub in text; 0 when absent (or sub is empty).
int TextPos(const QString &text, const QString &sub);
int TextLen(const QString &text);
// count characters from start (fewer at the end of the text; none for count <= 0).
QString TextMid(const QString &text, int start, int count);
QString TextLeft(const QString &text, int n);
QString TextRight(const QString &text, int n);
// n blanks; empty for n <= 0.
QString Spaces(int n);
// text cut to the length of templateText, or padded with blanks on the right to it.
QString FitToLength(const QString &text, const QString &templateText);
QString IntToText(int value);
QString LongToText(qint64 value);
// The value of the digits read before the first character that cannot belong to a
// number (blanks and a sign may come first); 0 when there are none. A value too
// large for an int stops before the digit that would overflow.
int TextToInt(const QString &text);
// text with every occurrence of find replaced, in one pass from left to right (a
// replacement is never searched again); text as it is when find is empty.
QString ReplaceAllText(const QString &find, const QString &replacement, const QString &text);
// The amount as plain decimal text: digits and "." kept, "-" in front when the text
// holds "(", ")" or "-"; "0" when nothing is left. "$1,234.50" gives "1234.50",
// "(45.00)" gives "-45.00".
QString ParseAmount(const QString &text);
// The n-th TAB-separated piece (n from 1), at most 255 characters; empty when there
// is no such piece.
QString ItemSegment(const QString &text, int n);
// Waits at least ms milliseconds while the event loop keeps running.
void DelayMs(int ms);

} // namespace qmk
