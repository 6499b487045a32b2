#pragma once

#include "exchange/ExportSettings.h"

#include <QString>
#include <QStringList>

namespace exchange {

// Builds one line of an export file, column by column.
//
// Fixed width: every value takes exactly its column's width, padded with blanks, and any line
// break inside it becomes a blank so that a record never spills onto a second line. A value wider
// than its column is cut to it, so that every line keeps the layout a reader counts columns by;
// the line names the column of every value it cut, for the user to be told.
// The file is Windows-1252 text, one byte a character, so a width in characters is one in bytes;
// a value holding a character Windows-1252 has not is a problem too, never a silent "?".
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

    // The caption of the column the next values belong to, for problems.
    void setColumn(const QString &caption) { mColumn = caption; }
    // The first value that cannot be written as it is, with its column named; empty when none.
    const QString &problem() const { return mProblem; }
    // The column of every value cut to fit its fixed width, in the order appended.
    const QStringList &cutColumns() const { return mCutColumns; }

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
    // Notes a problem when the value has a character the file cannot hold and, with width >= 0,
    // a cut when it is wider than its column.
    void check(const QString &value, int width);

    ExportSettings::Layout mLayout;
    QString mDelimiter;
    QString mLine;
    QString mColumn;
    QString mProblem;
    QStringList mCutColumns;
};

} // namespace exchange
