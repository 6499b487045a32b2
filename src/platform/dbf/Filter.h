#pragma once

#include "platform/dbf/FieldDef.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dbf {

// A record filter in the form the program writes them:
//     FIELD op 'literal' [AND FIELD op 'literal' ...]
// with op one of = <> < <= > >=, AND and field names in any case, and a quote
// inside a literal written twice (''). The text is parsed completely before use:
// whatever a literal holds stays a value, and text that does not parse is an
// error, never a partial filter.
//
// Comparisons follow the field's type:
//  - text and memo: the value without trailing blanks against the literal without
//    trailing blanks, byte for byte (case-sensitive); '=' is an exact match;
//  - numbers: as numbers; the literal is plain decimal text ("1250.00", "-500");
//  - dates: the literal read with parseDate (default M/d/yyyy or M/d/yy, two-digit
//    years within the hundred years starting 50 years before this year); a blank
//    date is less than every date and equal only to a blank date, which an empty
//    literal ('') stands for;
//  - logicals: 'T', 'F', 'Y' or 'N' in any case, false before true.
class Filter
{
public:
    Filter(); // matches every record

    // Throws DbfError(file, cause) when the text does not parse.
    static Filter parse(const QString &text, const QList<FieldDef> &fields, const QString &file,
                        std::function<QDate(const QString &)> parseDate = {});

    // typedValue gives QString (trimmed) for text and memo fields, double for
    // numbers, QDate (null when blank) for dates and bool for logicals.
    bool matches(const std::function<QVariant(int fieldIndex)> &typedValue) const;

    QString text() const;
    QList<int> fieldIndexes() const;

    // The filter's default reading of a date literal.
    static QDate parseShortDate(const QString &text, const QDate &today = QDate::currentDate());

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace dbf
