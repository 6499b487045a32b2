#pragma once

#include "exchange/ExportSettings.h"

#include <QString>

namespace exchange {

// Builds one line of an export file, column by column.
//
// Fixed width: every value takes exactly its column's width, cut or padded with blanks, and any
// line break inside it becomes a blank so that a record never spills onto a second line.
//
// Delimited: columns are separated by commas. An account value is written between two copies of
// the field delimiter, with any copy of the delimiter inside it doubled, so that a reader finds
// the value's end where it really is (a status note keeps its line breaks inside the
// delimiters). Note values go out bare, unless they hold a comma, the delimiter or a line break:
// such a value is enclosed like an account value (in double quotes when the delimiter is empty).
class ExportLine
{
public:
    static constexpr int CarrierWidth = 255;

    ExportLine(ExportSettings::Layout layout, const QString &delimiter);

    // A value of the account or of its user fields, or a carrier's NAME, PHONE or FAX (width 255).
    void appendAccountValue(const QString &value, int width);
    // A patient or carrier address: width 255, every CR and every LF replaced by a blank.
    void appendAddress(const QString &value);
    // Columns 0 to 3 of a note line.
    void appendNoteValue(const QString &value, int width);
    // One line of a note's text: written unchanged (fixed width) or as a last column.
    void appendNoteText(const QString &line);

    // The line without its trailing separator.
    QString text() const;
    bool isEmpty() const { return mLine.isEmpty(); }
    void clear() { mLine.clear(); }

    // The value between delimiters, inner delimiters doubled.
    static QString enclose(const QString &value, const QString &delimiter);
    // Cut to the width or padded with blanks on the right.
    static QString fit(const QString &value, int width);

private:
    void appendBare(const QString &value);

    ExportSettings::Layout mLayout;
    QString mDelimiter;
    QString mLine;
};

} // namespace exchange
