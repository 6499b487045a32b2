/*
 * Reads the rows an installation delivers for one table. rows() takes the file name
 * tables/<baseName>.txt under the data folder from the table catalogue, and parse() splits that
 * file's text into rows of field and value. rows() then checks each field against the table's
 * layout. A value starting with @ is replaced by the text of the file it names; any other value
 * has its escapes undone. Every fault throws DeliveredDataError naming the file and the line or
 * field.
 */
#include "core/DeliveredData.h"

#include "core/TableCatalogue.h"

#include <QDir>
#include <QFile>

namespace qmk {

namespace {

// Reads the whole file as Latin-1. `cause` starts the error message, so a failure names the row
// file or the field that asked for the file.
QString readText(const QString &path, const QString &cause)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DeliveredDataError(cause + ": cannot read " + path);
    return QString::fromLatin1(f.readAll());
}

// Undoes the escapes of a value: \n, \t, \\ and a leading \@.
QString unescape(const QString &value, const QString &where)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape: "a\" is refused rather than cut
        // short.
        if (++i >= value.size())
            throw DeliveredDataError(where + ": backslash at the end of a value");
        switch (value.at(i).unicode()) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        // rows() tests the raw value for a leading @ before unescaping, so "\@x" gives a value
        // that starts with a literal @ rather than a file reference.
        case '@': out += '@'; break;
        default: throw DeliveredDataError(where + ": unknown escape \\" + value.at(i));
        }
    }
    return out;
}

} // namespace

// The path is made absolute here, so the paths rows() builds later do not depend on the working
// directory at that time.
DeliveredData::DeliveredData(const QString &dataDir)
    : mDir(QDir(dataDir).absolutePath())
{
}

QList<DeliveredData::Row> DeliveredData::parse(const QString &text, const QString &fileName)
{
    QList<Row> rows;
    Row current;
    const QStringList lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // Lines are split on \n and a trailing \r is dropped, so files with either line ending
        // read the same.
        if (line.endsWith('\r'))
            line.chop(1);
        const QString where = QStringLiteral("%1:%2").arg(fileName).arg(n + 1);
        // A blank or whitespace-only line ends the current row; several blank lines in a row add
        // no empty rows.
        if (line.trimmed().isEmpty()) {
            if (!current.isEmpty())
                rows << current;
            current.clear();
            continue;
        }
        if (line.startsWith('#'))
            continue;
        const int colon = line.indexOf(':');
        // Both a line with no colon and one starting with a colon (an empty field name) are
        // refused.
        if (colon <= 0)
            throw DeliveredDataError(where + ": expected FIELD: value");
        const QString field = line.left(colon).trimmed().toUpper();
        if (current.contains(field))
            throw DeliveredDataError(where + ": field " + field + " given twice in one row");
        // Only one space after the colon is dropped: "NAME:  x" keeps " x", and trailing blanks
        // stay part of the value.
        QString value = line.mid(colon + 1);
        if (value.startsWith(' '))
            value.remove(0, 1);
        current.insert(field, value);
    }
    // The last row needs no blank line after it.
    if (!current.isEmpty())
        rows << current;
    return rows;
}

QList<DeliveredData::Row> DeliveredData::rows(const QString &tableName) const
{
    const TableLayout &layout = TableCatalogue::instance().table(tableName);
    const QString fileName = QStringLiteral("tables/") + layout.baseName() + QStringLiteral(".txt");
    QList<Row> rows = parse(readText(mDir + '/' + fileName, fileName), fileName);
    for (Row &row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString where = fileName + ", field " + it.key();
            if (!layout.field(it.key()))
                throw DeliveredDataError(where + ": no such field in " + layout.fileName);
            if (it.value().startsWith('@')) {
                const QString relative = it.value().mid(1);
                // Any ".." is refused, even inside a name such as "a..b", along with absolute
                // paths.
                if (relative.contains(QLatin1String("..")) || QDir::isAbsolutePath(relative))
                    throw DeliveredDataError(where + ": file reference outside the data folder");
                // The referenced file's whole text becomes the value, and it is not unescaped.
                it.value() = readText(mDir + '/' + relative, where);
            } else {
                it.value() = unescape(it.value(), where);
            }
        }
    }
    return rows;
}

} // namespace qmk
