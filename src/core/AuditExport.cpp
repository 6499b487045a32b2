/*
 * Builds the audit grid as bytes in one of three formats and writes it to a file. bytes() picks
 * the builder by format, text being the fallback; write() passes the file's name as the HTML title
 * and hands the whole result to ini::WholeFile::write; extension() and filter() give the file
 * dialog its choices. Escaping is done per value by the helpers in the anonymous namespace, one
 * per format, so the builders only lay out rows and cells.
 */
#include "core/AuditExport.h"
#include "platform/ini/WholeFile.h"

#include <QFileInfo>

namespace qmk {

namespace {

QString csvValue(const QString &v)
{
    // An empty value gives an empty cell (a,,b); any other is quoted, so He said "hi" becomes "He
    // said ""hi""".
    if (v.isEmpty())
        return {};
    QString q = v;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString htmlText(const QString &v)
{
    // toHtmlEscaped leaves the apostrophe as it is, so it is encoded on the next line.
    QString out = v.toHtmlEscaped(); // & < > "
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    // Change lines keep their breaks in the page.
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    // CR LF was replaced first, so a pair gives one <br> rather than two; a lone CR or LF left
    // over gives one each.
    out.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

// A SYLK record ends at a line break and a field at ";": a ";" in a value is
// doubled, and breaks, tabs and other control characters become spaces.
QString sylkText(const QString &v)
{
    QString out;
    out.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        // The CR of a pair is skipped and its LF then becomes the single space, so a break gives
        // one space, not two.
        if (c == QLatin1Char('\r') && i + 1 < v.size() && v.at(i + 1) == QLatin1Char('\n'))
            continue; // CR LF is one break
        if (c == QLatin1Char(';'))
            out += QLatin1String(";;");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

void sylkRow(QString &out, int row, const QStringList &values)
{
    for (int col = 0; col < values.size(); ++col) {
        // An empty value writes no cell record at all.
        if (values.at(col).isEmpty())
            continue;
        // Columns count from 1: a value abc;d in the first column of row 3 gives
        // C;Y3;X1;K"abc;;d".
        out += QStringLiteral("C;Y%1;X%2;K\"").arg(row).arg(col + 1) + sylkText(values.at(col))
            + QLatin1String("\"\r\n");
    }
}

} // namespace

QByteArray AuditExport::text(const QStringList &titles, const QList<QStringList> &rows)
{
    QString out;
    const auto line = [&out](const QStringList &values) {
        QStringList cells;
        for (const QString &v : values)
            cells << csvValue(v);
        out += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    };
    line(titles);
    for (const QStringList &r : rows)
        line(r);
    return out.toUtf8();
}

QByteArray AuditExport::html(const QString &title, const QStringList &titles, const QList<QStringList> &rows)
{
    QString out;
    out += QLatin1String("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>")
        + htmlText(title) + QLatin1String("</title>\r\n</head>\r\n<body>\r\n");
    out +=
        QLatin1String("<table align=\"center\" border=\"1\" cellpadding=\"1\" cellspacing=\"0\">\r\n<thead>\r\n");
    // The blank row spans all columns; colspan is at least 1 so that an empty title list still
    // gives a valid cell.
    out += QStringLiteral("<tr><th colspan=\"%1\"></th></tr>\r\n").arg(qMax(1, int(titles.size())));
    out += QLatin1String("<tr>");
    for (const QString &t : titles)
        out += QLatin1String("<th>") + htmlText(t) + QLatin1String("</th>");
    out += QLatin1String("</tr>\r\n</thead>\r\n<tbody>\r\n");
    for (const QStringList &r : rows) {
        out += QLatin1String("<tr valign=\"top\">");
        for (const QString &v : r)
            out += QLatin1String("<td>") + htmlText(v) + QLatin1String("</td>");
        out += QLatin1String("</tr>\r\n");
    }
    out += QLatin1String("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return out.toUtf8();
}

QByteArray AuditExport::sylk(const QStringList &titles, const QList<QStringList> &rows)
{
    QString out = QStringLiteral("ID;PQMK\r\n");
    // The sheet's size: the title row plus one row per entry, so 5 entries under 4 titles give
    // B;Y6;X4.
    out += QStringLiteral("B;Y%1;X%2\r\n").arg(rows.size() + 1).arg(titles.size());
    // Titles take row 1, and entry i goes to row i + 2.
    sylkRow(out, 1, titles);
    for (int i = 0; i < rows.size(); ++i)
        sylkRow(out, i + 2, rows.at(i));
    out += QLatin1String("E\r\n");
    return out.toUtf8();
}

QByteArray AuditExport::bytes(Format format, const QString &title, const QStringList &titles,
                              const QList<QStringList> &rows)
{
    switch (format) {
    case Format::Html: return html(title, titles, rows);
    case Format::Sylk: return sylk(titles, rows);
    // Text falls through to the return below, which also answers any other value of the enum.
    case Format::Text: break;
    }
    return text(titles, rows);
}

bool AuditExport::write(const QString &path, Format format, const QStringList &titles,
                        const QList<QStringList> &rows, QString *error)
{
    QString reason;
    // The HTML title is the file's name without its folder.
    if (ini::WholeFile::write(path, bytes(format, QFileInfo(path).fileName(), titles, rows), &reason))
        return true;
    // The caller may pass no error pointer and get only false.
    if (error)
        *error = path + QStringLiteral(": ") + reason;
    return false;
}

QString AuditExport::extension(Format format)
{
    switch (format) {
    case Format::Html: return QStringLiteral("html");
    case Format::Sylk: return QStringLiteral("slk");
    case Format::Text: break;
    }
    return QStringLiteral("txt");
}

QString AuditExport::filter(Format format)
{
    switch (format) {
    case Format::Html: return QStringLiteral("HTML File (*.html)");
    case Format::Sylk: return QStringLiteral("Spreadsheet File (*.slk)");
    case Format::Text: break;
    }
    return QStringLiteral("Text File (*.txt)");
}

} // namespace qmk
