#pragma once

#include "exchange/ImportLabels.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {

// The values of one import line that the completion of an account works in; emptied before
// each line.
struct ImportHolders
{
    QString patientAddress[3];
    QString policyAddress[3][3]; // [policy - 1][line - 1]
    QString carrierKey[3];
    QString carrierName[3];
    QString phone[3];
    QString fax[3];
    QString firstName, lastName, city, state, zip;
    QString totalCharges; // qmk::ParseAmount of the "Total Charges" value; empty without such a value
    QString accountNumber;

    void clear() { *this = ImportHolders(); }
};

// How the lines of an import file are laid out: the set's fields (label,start,end) in line order,
// separated values or fixed columns, the separator and the delimiter.
struct ImportLayout
{
    ImportLabels::Database database = ImportLabels::Database::Accounts;
    bool fixedLength = false;
    QString separator = QStringLiteral(",");
    QString delimiter = QStringLiteral("\"");
    QStringList fields;
};

// Splits import lines into values and tells where each value goes. Values are only ever
// data: they never choose a field, a table or a file.
class ImportLineParser
{
public:
    struct Value
    {
        QString label;
        QString text;
    };

    explicit ImportLineParser(ImportLayout layout)
        : mLayout(std::move(layout))
    {
    }
    const ImportLayout &layout() const { return mLayout; }

    // The n-th value of the line paired with the n-th field of the set. Fixed columns: every field
    // gets the characters of its columns (none beyond the line's end). Separated values: as many
    // as both the line and the set have.
    QList<Value> values(const QString &line) const;

    // Columns of set field n (from 1): the numbers after the label's first and second commas.
    int FieldStartColumn(int n) const;
    int FieldEndColumn(int n) const;

    // The next separated value of rest, which it shortens; false when rest is used up. A value
    // that starts with the delimiter is enclosed: it runs to the closing delimiter, the one
    // followed by the separator or by the end of the text, blanks between them allowed
    // (separators, line breaks and other delimiters inside it belong to it), a doubled delimiter
    // inside it stands for one delimiter (as the export writes it), and it is given without its
    // delimiters (*enclosed set). One with no closing delimiter takes the rest of the line.
    static bool NextDelimitedValue(QString &rest, QString &value, const QString &separator,
                                   const QString &delimiter, bool *enclosed = nullptr);

    // Whether the text ends inside an enclosed value that has not been closed: the record goes on
    // on the next line of the file (a value holding a line break).
    bool endsInsideValue(const QString &text) const;

    // What a line does to the enclosed value left open by the lines before it.
    enum class Continued {
        StillOpen,   // the value, or one opened after it on this line, goes on on the next line
        Closed,      // the record ends with this line
        OpensAnother // before closing, a delimiter opens a value of its own (at the line's start or
                     // right after a separator): the open value was a stray delimiter, and this
                     // line is no part of it
    };
    Continued continuedValue(const QString &line) const;

    // Where the enclosed value whose opening delimiter is at open is closed: the index of the
    // delimiter followed by the separator or by the end of the text (a doubled one is data);
    // -1 when there is none.
    static qsizetype closingDelimiter(const QString &text, qsizetype open, const QString &separator,
                                      const QString &delimiter);

    // How a standard reader of separated values reads text (Python's csv module and spreadsheets,
    // not strict): a value that starts with the delimiter is enclosed up to the first delimiter
    // that is not doubled; what follows that up to the separator is added to the value as it
    // stands; a delimiter inside a plain value is data; a line break ends the record unless it
    // falls inside an enclosed value. startsEnclosed: the text goes on inside an enclosed value
    // left open by the lines before it. *endsEnclosed: the text ends inside an enclosed value.
    struct CsvReading
    {
        QStringList values;
        bool endsEnclosed = false;
    };
    CsvReading readAsCsv(const QString &text, bool startsEnclosed = false) const;

    // Whether the record's values are those a standard reader sees: the values as split here
    // (for the set's fields) against readAsCsv's, blanks at their ends aside. A record where the
    // two differ has delimiters that do not enclose its values whole.
    bool readsAsCsv(const QString &record) const;

    // Returns true when the value goes straight into a table field (target names it); otherwise
    // the value is kept in its holder (or dropped for the blank labels) and the result is false.
    static bool MapFieldLabel(const QString &label, ImportLabels::Database database, ImportLabels::Target &target,
                              const QString &value, ImportHolders &holders);

private:
    ImportLayout mLayout;
};

} // namespace exchange
