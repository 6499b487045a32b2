#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qmk {

// Writes the audit trail grid (column titles, then one row of texts per entry) as a
// text, HTML or spreadsheet (SYLK) file. Each format escapes what it must, so that
// no value can add a column, a row or markup of its own. Files are UTF-8.
class AuditExport
{
public:
    enum class Format { Text, Html, Sylk };

    // Comma-separated; a value that is not empty is quoted with its quotes doubled,
    // an empty one is written as nothing; lines end with CR LF.
    static QByteArray text(const QStringList &titles, const QList<QStringList> &rows);
    // One page titled `title`, with one centred table: an empty title row and the
    // column titles in its head, one row per entry in its body.
    static QByteArray html(const QString &title, const QStringList &titles, const QList<QStringList> &rows);
    // Symbolic Link spreadsheet: titles in row 1, entries below.
    static QByteArray sylk(const QStringList &titles, const QList<QStringList> &rows);

    static QByteArray bytes(Format format, const QString &title, const QStringList &titles,
                            const QList<QStringList> &rows);
    // Writes the file whole (replacing it only when complete); false with the cause in *error.
    static bool write(const QString &path, Format format, const QStringList &titles,
                      const QList<QStringList> &rows, QString *error = nullptr);

    // The file dialog's extension and filter of a format: "txt"/"Text File (*.txt)" and so on.
    static QString extension(Format format);
    static QString filter(Format format);
};

} // namespace qmk
