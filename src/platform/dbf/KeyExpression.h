#pragma once

#include "platform/dbf/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dbf {

// The key of an index tag: a field name or a dBASE expression over the record
// (field names, '+' to join text, 'literal' text, DTOC(), DTOS(), UPPER(), STR()).
//
// evaluate() turns a record into key bytes that compare with a plain byte compare
// (memcmp, shorter first on a common prefix) in the order dBASE sorts them:
//  - text: the bytes as stored, blank padded to a fixed width, case-sensitive;
//  - numbers: an 8-byte order-preserving form of the value (blank counts as 0);
//  - dates: YYYYMMDD, a blank date (8 blanks) before every date;
//  - logicals: "F" before "T".
// Every key of one expression has the same length, keyLength().
class KeyExpression
{
public:
    enum class Type { Character, Numeric, Date, Logical };

    KeyExpression();

    // Throws DbfError(file, cause) for an unknown field, bad syntax, wrong types
    // or a memo field in the key.
    static KeyExpression parse(const QString &expression, const QList<FieldDef> &fields, const QString &file);

    // rawField gives a field's bytes exactly as stored in the record.
    QByteArray evaluate(const std::function<QByteArray(int fieldIndex)> &rawField) const;

    // The key (or the leading part of it) to search for. A numeric, date or
    // logical key takes one value (double, QDate, bool). A text key takes one value
    // per top-level '+' part: each value is padded to its part's width, except the
    // last, which may be shorter and then searches by prefix. A string value is the
    // part's text as it stands in the key; a typed value (QDate, number, bool) for
    // a part over one field is put in that field's place, so a QDate given for
    // DTOC(DATE) gives the same text the records get. Throws DbfError on values that
    // do not fit.
    QByteArray keyFor(const QVariantList &values) const;

    QList<int> fieldIndexes() const;
    QString text() const;
    Type type() const;
    int keyLength() const;
    int partCount() const;

    static constexpr int MaxKeyLength = 1024;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace dbf
