/*
 * Turns dbf field values into export text and gives each field's width in fixed-width lines. text
 * dispatches on the field type: character text as stored, dates in the program's date format,
 * "True" or "False", numbers through number(), and memos through memoText, which flattens rich
 * text to plain text when it can. width uses the declared length for character fields and fixed
 * widths for the others. The overloads that take a name look up the field index first, and fall
 * back when no field has that name.
 */
#include "exchange/ExportFieldText.h"

#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/RtfError.h"
#include "platform/richtext/RtfReader.h"

#include <QTextDocument>

#include <algorithm>

namespace exchange {

namespace {

// The width used for dates, memos and numeric fields narrower than this.
constexpr int ShortWidth = 10;
// Wide enough for "False", the longer of the two logical values.
constexpr int LogicalWidth = 5;

} // namespace

QString ExportFieldText::number(double value)
{
    // -0.0 compares equal to 0.0, so both give "0".
    if (value == 0.0)
        return QStringLiteral("0"); // never "-0"
    // Up to 15 significant digits: 12.5 gives "12.5", and 1e20 gives "1e+20".
    return QString::number(value, 'g', 15);
}

QString ExportFieldText::memoText(const dbf::Table &table, const QString &field)
{
    const QByteArray bytes = table.memoBytes(field);
    // Rich text is parsed only when the bytes look like it, and each call builds a fresh document.
    if (richtext::RtfReader::looksLikeRtf(bytes)) {
        try {
            QTextDocument document;
            richtext::RtfReader::read(bytes, &document);
            return document.toPlainText();
        } catch (const richtext::RtfError &) {
            // Text that only starts like rich text goes out as it is stored.
        }
    }
    return table.memo(field);
}

QString ExportFieldText::text(const dbf::Table &table, const QString &field)
{
    const int index = table.fieldIndex(field);
    // An unknown field name gives empty text.
    return index < 0 ? QString() : text(table, index, table.fields().at(index));
}

QString ExportFieldText::text(const dbf::Table &table, int index, const dbf::FieldDef &def)
{
    // A null value gives empty text whatever the field's type.
    if (table.isNull(def.name))
        return {};
    switch (def.type) {
    case dbf::FieldType::Character: return table.text(index);
    case dbf::FieldType::Date: return qmk::DateFormat::formatDate(table.date(index));
    case dbf::FieldType::Logical: return table.boolean(index) ? QStringLiteral("True") : QStringLiteral("False");
    case dbf::FieldType::Numeric: return number(table.number(index));
    case dbf::FieldType::Memo: return memoText(table, def.name);
    }
    return {};
}

int ExportFieldText::width(const dbf::FieldDef &field)
{
    switch (field.type) {
    case dbf::FieldType::Character: return field.length;
    case dbf::FieldType::Logical: return LogicalWidth;
    case dbf::FieldType::Numeric:
        // Every value the field can hold fits: a number cut short would be a different number.
        return std::max(ShortWidth, int(field.length));
    default: return ShortWidth;
    }
}

int ExportFieldText::width(const dbf::Table &table, const QString &field)
{
    const int index = table.fieldIndex(field);
    // An unknown field name gets the default width of 10.
    return index < 0 ? ShortWidth : width(table.fields().at(index));
}

} // namespace exchange
