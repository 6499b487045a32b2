/*
 * Carries out the letter library chores on an open letters table: numbering the records, building
 * quoted import lines for letters and subcategories, and writing lines or composed RTF letters to
 * disk. Every walk over a table runs under a KeepRow guard, which puts the cursor back on the row
 * it started on. All writes go through saveFile, which turns a failed whole-file write into
 * std::runtime_error naming the path and the cause. A letter's number is its MISCNUM1 field
 * rounded to the nearest integer.
 */
#include "letters/AdminLetterTools.h"

#include "core/LetterComposer.h"
#include "platform/dbf/Table.h"
#include "platform/ini/WholeFile.h"

#include <QDir>

#include <cmath>
#include <stdexcept>

namespace letters {

const QString AdminLetterTools::LettersImportFile = QStringLiteral("MasterLetters.txt");
const QString AdminLetterTools::SubcategoryImportFile = QStringLiteral("SubCategory.txt");

namespace {

int letterNumber(const dbf::Table &letters)
{
    // Rounds instead of truncating, so a stored 3 read back as 2.9999 still gives 3.
    return int(std::lround(letters.number(QStringLiteral("MISCNUM1"))));
}

void saveFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!ini::WholeFile::write(path, bytes, &error))
        throw std::runtime_error(
            QStringLiteral("Unable to write the file: %1 (%2)").arg(path, error).toStdString());
}

// The tools walk the library window's own cursor: they put it back on the letter it showed, so
// that window's current letter is still there when the maintenance window closes.
class KeepRow
{
public:
    explicit KeepRow(dbf::Table &table)
        : mTable(table)
        , mRow(table.eof() || table.bof() ? 0 : table.bookmark())
    {
    }
    ~KeepRow()
    {
        // The restore is also skipped while the table is not browsing, so a record left in edit is
        // not moved away from.
        if (!mRow || mTable.state() != dbf::Table::State::Browse)
            return;
        try {
            mTable.gotoBookmark(mRow);
        } catch (...) {
            // Only the cursor's place is at stake: the walk's own error, if any, is the one reported.
        }
    }
    KeepRow(const KeepRow &) = delete;
    KeepRow &operator=(const KeepRow &) = delete;

private:
    dbf::Table &mTable;
    dbf::Bookmark mRow;
};

} // namespace

void AdminLetterTools::numberLetters(dbf::Table &letters)
{
    const KeepRow keep(letters);
    int n = 0;
    for (letters.first(); !letters.eof(); letters.next()) {
        letters.edit();
        letters.setNumber(QStringLiteral("MISCNUM1"), ++n);
        letters.post();
        // Each number is flushed before the next record is touched, so a failure at record k
        // leaves records 1..k-1 renumbered on disk.
        letters.flush();
    }
}

QString AdminLetterTools::importLine(const QStringList &values)
{
    QStringList quoted;
    // v is a copy, so replace does not alter the caller's list: a"b becomes "a""b".
    for (QString v : values)
        quoted << QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return quoted.join(QLatin1Char(';'));
}

QStringList AdminLetterTools::letterLines(dbf::Table &letters)
{
    const KeepRow keep(letters);
    QStringList lines;
    for (letters.first(); !letters.eof(); letters.next())
        lines << importLine({QString::number(letterNumber(letters)), letters.text(QStringLiteral("CATIDENT")),
                             letters.text(QStringLiteral("SUBIDENT")), letters.text(QStringLiteral("LETTERNAME")),
                             letters.text(QStringLiteral("MISCSTR1")).trimmed()});
    return lines;
}

QStringList AdminLetterTools::subcategoryLines(dbf::Table &subcategories, dbf::Table &categories)
{
    const KeepRow keepSubcategory(subcategories);
    const KeepRow keepCategory(categories);
    QStringList lines;
    // The running number follows record order, not CATIDENT, and counts subcategories whose
    // category is gone as well.
    int k = 0;
    for (subcategories.first(); !subcategories.eof(); subcategories.next()) {
        const QString catIdent = subcategories.text(QStringLiteral("CATIDENT"));
        QString catDesc;
        if (categories.findKey({catIdent}))
            catDesc = categories.text(QStringLiteral("CATDESC")).trimmed();
        lines << importLine({QString::number(++k), catIdent, subcategories.text(QStringLiteral("SUBIDENT")),
                             catDesc, subcategories.text(QStringLiteral("SUBCATDESC"))});
    }
    return lines;
}

void AdminLetterTools::writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += l.toUtf8() + "\r\n";
    saveFile(path, bytes);
}

int AdminLetterTools::lastNumber(dbf::Table &letters)
{
    const KeepRow keep(letters);
    letters.last();
    // An empty table gives 0, so a range typed as from..0 writes no letter.
    return letters.eof() || letters.isEmpty() ? 0 : letterNumber(letters);
}

int AdminLetterTools::writeNumberedLetters(dbf::Table &letters, const QByteArray &header, const QByteArray &footer,
                                           const std::array<double, 4> &margins, int from, int to,
                                           const QString &folder)
{
    const KeepRow keep(letters);
    int written = 0;
    const QDir dir(folder);
    for (letters.first(); !letters.eof(); letters.next()) {
        const int n = letterNumber(letters);
        // A letter never numbered (0) has no file of its own.
        if (n <= 0 || n < from || n > to)
            continue;
        qmk::LetterLayout layout;
        layout.header = header;
        layout.footer = footer;
        layout.margins = margins;
        const QByteArray composed =
            qmk::LetterComposer::composeRtf(layout, letters.memoBytes(QStringLiteral("LETTER")));
        // Letters that share a number write the same file, e.g. 12.RTF, so the last of them in
        // record order is the one kept.
        saveFile(dir.filePath(QString::number(n) + QStringLiteral(".RTF")), composed);
        ++written;
    }
    return written;
}

} // namespace letters
