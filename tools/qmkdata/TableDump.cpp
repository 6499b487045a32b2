/*
 * Prints a dBASE table as text for the qmkdata dump command. rows() opens the table and walks it
 * from first() to eof(). Each field is turned into text by type, escaped and joined with tabs, one
 * line per record. tags() prints each index tag's name and key expression. Escaping is what keeps
 * a memo with line breaks on its own row's line.
 */
#include "TableDump.h"

#include "platform/dbf/Table.h"

namespace {

// A null field gives an empty string, the same as empty text. Numbers use the field's own
// decimals: a value of 1 in a field with 2 decimals prints "1.00". Dates print as ISO yyyy-MM-dd,
// and logicals print as T or F.
QString fieldText(const dbf::Table &table, const dbf::FieldDef &field)
{
    if (table.isNull(field.name))
        return {};
    switch (field.type) {
    case dbf::FieldType::Character: return table.text(field.name);
    case dbf::FieldType::Memo: return table.memo(field.name);
    case dbf::FieldType::Numeric: return QString::number(table.number(field.name), 'f', field.decimals);
    case dbf::FieldType::Date: return table.date(field.name).toString(Qt::ISODate);
    case dbf::FieldType::Logical: return table.boolean(field.name) ? QStringLiteral("T") : QStringLiteral("F");
    }
    return {};
}

} // namespace

// Each character is handled once, in order. A real tab becomes \t, while a backslash followed by t
// becomes \\t, so the two never print alike.
QString TableDump::escape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

void TableDump::rows(const QString &dbfPath, QTextStream &out)
{
    dbf::Table table;
    table.open(dbfPath);
    const QList<dbf::FieldDef> fields = table.fields();
    for (table.first(); !table.eof(); table.next()) {
        QStringList values;
        for (const dbf::FieldDef &f : fields)
            values << escape(fieldText(table, f));
        out << values.join('\t') << '\n';
    }
    table.close();
}

void TableDump::tags(const QString &dbfPath, QTextStream &out)
{
    dbf::Table table;
    table.open(dbfPath);
    for (const dbf::TagDef &tag : table.tags())
        out << tag.name << '\t' << tag.expression << '\n';
    table.close();
}
