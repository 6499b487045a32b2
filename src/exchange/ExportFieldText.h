#pragma once

#include <QString>

namespace dbf {
class Table;
struct FieldDef;
} // namespace dbf

namespace exchange {

// The text a field of the current row gives in an export file, and the width of its column in a
// fixed-width file:
//   character  the text without trailing blanks      the field's size
//   date       the workstation's short date           10
//   logical    "True" or "False"                      5
//   number     general form, no thousands separator   10, or the field's size when wider
//   memo       the whole text, line breaks included   10
// A field that is not set gives an empty text. A memo holding rich text gives its plain text.
class ExportFieldText
{
public:
    static QString text(const dbf::Table &table, const QString &field);
    // The same for the field at `index` whose layout is `def` (loops over many rows).
    static QString text(const dbf::Table &table, int index, const dbf::FieldDef &def);
    static int width(const dbf::FieldDef &field);
    // The width of a field of the table; 10 for a field the table does not have.
    static int width(const dbf::Table &table, const QString &field);
    // The general number form: up to 15 significant digits, no trailing zeros.
    static QString number(double value);
    // The plain text of a memo's stored bytes (rich text is read, plain text kept).
    static QString memoText(const dbf::Table &table, const QString &field);
};

} // namespace exchange
