/*
 * Writes a readable text dump of a practice-system table to a stream. dumpTable opens the file,
 * prints its name and counts, one line per column, then a header of column names and one
 * tab-separated line per row read through Table::asText. typeText and escaped only format values
 * for those lines.
 */
#include "platform/practice/TableDump.h"

#include "platform/practice/Table.h"

#include <QTextStream>

namespace practice {

namespace {

// Unsupported columns fall out of the switch and show their raw type code, so a dump still names a
// type the reader does not understand.
QString typeText(const Column &col)
{
    switch (col.type) {
    case FieldType::Logical: return QStringLiteral("logical");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Character: return QStringLiteral("character");
    case FieldType::CiCharacter: return QStringLiteral("cicharacter");
    case FieldType::UnicodeCharacter: return QStringLiteral("unicode");
    case FieldType::Double: return QStringLiteral("double");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::ShortInteger: return QStringLiteral("short");
    case FieldType::Time: return QStringLiteral("time");
    case FieldType::Timestamp: return QStringLiteral("timestamp");
    case FieldType::AutoIncrement: return QStringLiteral("autoinc");
    case FieldType::Unsupported: break;
    }
    return QStringLiteral("unsupported(%1)").arg(col.typeCode);
}

// Backslashes are doubled first, so the backslashes added by the later replacements are not
// doubled again; for example a tab between "a" and "b" prints as a, backslash, t, b.
QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}

} // namespace

void dumpTable(const QString &path, QTextStream &out)
{
    Table table = Table::openFile(path);
    out << "table " << table.fileName() << '\n';
    out << "columns " << table.columnCount() << ", records " << table.recordCount() << '\n';
    QStringList names;
    for (int c = 0; c < table.columnCount(); ++c) {
        const Column &col = table.column(c);
        // Each column line holds the escaped name, the type word and the stored length, separated
        // by tabs.
        out << "column " << escaped(col.name) << '\t' << typeText(col) << '\t' << col.length << '\n';
        names << escaped(col.name);
    }
    out << names.join(QLatin1Char('\t')) << '\n';
    for (table.first(); !table.eof(); table.next()) {
        QStringList values;
        for (int c = 0; c < table.columnCount(); ++c) {
            const Column &col = table.column(c);
            // A column of unsupported type prints "?" instead of being read, since asText has no
            // reading for it.
            values << (col.type == FieldType::Unsupported ? QStringLiteral("?") : escaped(table.asText(c)));
        }
        out << values.join(QLatin1Char('\t')) << '\n';
    }
    out.flush();
}

} // namespace practice
