#pragma once

#include <QList>
#include <QString>

namespace dbf {

// Field types of a dBASE table. A small integer is a Numeric field without decimals.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Date = 'D',
    Logical = 'L',
    Memo = 'M',
};

// One column of a table as declared in the .dbf header. Names are upper case, at most 10
// characters. Date, Logical and Memo fields have fixed lengths (8, 1, 10); the given length is
// ignored for them when a table is created.
struct FieldDef
{
    QString name;
    FieldType type;
    int length = 0;
    int decimals = 0;
};

// An index tag of the production index: a name and a key expression (a field name, or a dBASE
// expression such as "DTOC(DATE)+NOTEDESC"). Tags are ascending and never unique; rows with
// equal keys keep their record order.
struct TagDef
{
    QString name;
    QString expression;
};

} // namespace dbf
