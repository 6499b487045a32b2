#pragma once

// What a reader sees of a letter printed by us and of the same letter opened in
// LibreOffice: the words of each page and where the words of each table cell stand.
// Header-only so that the letter tests can compare merged letters the same way.

#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace printedlook {

struct Word
{
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points from the page's top left corner
};

struct Page
{
    QList<Word> words;
};

// A table cell's words and the column it belongs in, in points from the paper's left edge.
struct Cell
{
    QStringList words;
    double left = 0;
    double right = 0;
};

inline QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// A word as a reader compares it: pictures (object replacement characters) and
// blanks are no words.
inline QString normalWord(QString w)
{
    w.remove(QChar::ObjectReplacementCharacter);
    w.remove(QChar::Nbsp);
    return w.trimmed();
}

// The words of every page of a PDF with their boxes (pdftotext -bbox), or an error.
inline QList<Page> pdfWords(const QString &pdf, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error =
            QStringLiteral("pdftotext failed on %1: %2").arg(pdf, QString::fromUtf8(p.readAllStandardError()));
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Page> pages;
    static const QRegularExpression token(QStringLiteral(
        "<page [^>]*>|<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(Page());
            continue;
        }
        if (pages.isEmpty())
            continue;
        Word w;
        w.text = normalWord(unescape(m.captured(5)));
        if (w.text.isEmpty())
            continue;
        w.xMin = m.captured(1).toDouble();
        w.yMin = m.captured(2).toDouble();
        w.xMax = m.captured(3).toDouble();
        w.yMax = m.captured(4).toDouble();
        pages.last().words.append(w);
    }
    return pages;
}

// The words of a page in a fixed order, so that two renderings compare whatever
// order their text was drawn in.
inline QStringList sortedWords(const Page &page)
{
    QStringList words;
    for (const Word &w : page.words)
        words << w.text;
    words.sort();
    return words;
}

// Every cell of every table of the document with its column's edges on the paper.
inline QList<Cell> tableCells(const QTextDocument *doc)
{
    QList<Cell> cells;
    const richtext::PageSetup setup = richtext::PageSetup::of(doc);
    const double textWidth = setup.pageSizeTwips().width() - setup.marginLeft - setup.marginRight;
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
        auto *table = qobject_cast<QTextTable *>(it.currentFrame());
        if (!table)
            continue;
        const QTextTableFormat tf = table->format();
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        double x = setup.marginLeft + tf.leftMargin() * 15;
        QList<double> edges{x};
        for (int c = 0; c < table->columns(); ++c) {
            const QTextLength len = c < widths.size() ? widths[c] : QTextLength();
            x += len.type() == QTextLength::FixedLength ? len.rawValue() * 15 : textWidth / table->columns();
            edges << x;
        }
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor(cell.firstCursorPosition());
                cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                Cell out;
                for (const QString &w :
                     cursor.selectedText().split(QRegularExpression(QStringLiteral("[\\s\\x{2028}\\x{2029}]+"))))
                    if (!normalWord(w).isEmpty())
                        out.words << normalWord(w);
                out.left = edges[c] / 20.0;
                out.right = edges[c + 1] / 20.0;
                if (!out.words.isEmpty())
                    cells << out;
            }
        }
    }
    return cells;
}

// Every word of the cell stands, whole, somewhere inside the cell's column.
inline QString checkCell(const QList<Page> &pages, const Cell &cell, double tolerance, const QString &who)
{
    QString problems;
    for (const QString &word : cell.words) {
        bool inside = false;
        for (const Page &page : pages)
            for (const Word &w : page.words)
                if (w.text == word && w.xMin >= cell.left - tolerance && w.xMax <= cell.right + tolerance)
                    inside = true;
        if (!inside)
            problems += QStringLiteral("%1: \"%2\" is not inside its column %3..%4 pt\n")
                            .arg(who, word)
                            .arg(cell.left, 0, 'f', 1)
                            .arg(cell.right, 0, 'f', 1);
    }
    return problems;
}

// Runs LibreOffice on RTF files, each converted to a PDF of the same name in `outDir`,
// with a profile of its own so that parallel runs do not share one.
inline bool libreOfficeToPdf(const QStringList &rtfFiles, const QString &outDir, const QString &profileDir,
                             QString *error)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *error = QStringLiteral("LibreOffice (soffice) is not installed; scripts/deps installs it.");
        return false;
    }
    QDir().mkpath(profileDir);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), profileDir);
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + QDir(profileDir).absolutePath(),
                     QStringLiteral("--headless"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"),
                     QStringLiteral("--outdir"),
                     outDir};
    args += rtfFiles;
    p.start(soffice, args);
    if (!p.waitForFinished(600000)) {
        p.kill();
        *error = QStringLiteral("LibreOffice did not finish within ten minutes");
        return false;
    }
    for (const QString &rtf : rtfFiles) {
        const QString pdf = QDir(outDir).filePath(QFileInfo(rtf).completeBaseName() + QStringLiteral(".pdf"));
        if (!QFile::exists(pdf)) {
            *error = QStringLiteral("LibreOffice wrote no %1: %2")
                         .arg(pdf, QString::fromUtf8(p.readAllStandardError()));
            return false;
        }
    }
    return true;
}

// Compares our print of `doc` (`ourPdf`) with LibreOffice's (`theirPdf`) of the RTF we
// wrote: the same pages, each with the same words, and each table cell's words
// inside its column on both. Empty when they agree, else what differs.
inline QString compare(const QTextDocument *doc, const QString &ourPdf, const QString &theirPdf)
{
    QString error;
    const QList<Page> ours = pdfWords(ourPdf, &error);
    if (!error.isEmpty())
        return error;
    const QList<Page> theirs = pdfWords(theirPdf, &error);
    if (!error.isEmpty())
        return error;
    QString problems;
    if (ours.size() != theirs.size())
        problems += QStringLiteral("pages: ours %1, LibreOffice %2\n").arg(ours.size()).arg(theirs.size());
    for (int i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        const QStringList a = sortedWords(ours[i]);
        const QStringList b = sortedWords(theirs[i]);
        if (a == b)
            continue;
        QStringList onlyOurs = a;
        QStringList onlyTheirs = b;
        for (const QString &w : b)
            onlyOurs.removeOne(w);
        for (const QString &w : a)
            onlyTheirs.removeOne(w);
        problems += QStringLiteral("page %1: only ours [%2], only LibreOffice's [%3]\n")
                        .arg(i + 1)
                        .arg(onlyOurs.join(QLatin1Char(' ')), onlyTheirs.join(QLatin1Char(' ')));
    }
    constexpr double kTolerance = 2.0; // points
    for (const Cell &cell : tableCells(doc)) {
        problems += checkCell(ours, cell, kTolerance, QStringLiteral("ours"));
        problems += checkCell(theirs, cell, kTolerance, QStringLiteral("LibreOffice"));
    }
    return problems;
}

// Where each word stands on the two prints: every word that occurs once on a page of
// both starts at the same place, within the tolerance in points. Empty when they
// agree, else the words that stand elsewhere.
inline QString comparePlaces(const QString &ourPdf, const QString &theirPdf, double tolerance)
{
    QString error;
    const QList<Page> ours = pdfWords(ourPdf, &error);
    if (!error.isEmpty())
        return error;
    const QList<Page> theirs = pdfWords(theirPdf, &error);
    if (!error.isEmpty())
        return error;
    auto once = [](const Page &page, const QString &text) -> const Word * {
        const Word *found = nullptr;
        for (const Word &w : page.words) {
            if (w.text != text)
                continue;
            if (found)
                return nullptr;
            found = &w;
        }
        return found;
    };
    QString problems;
    for (int i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        for (const Word &w : ours[i].words) {
            const Word *a = once(ours[i], w.text);
            const Word *b = once(theirs[i], w.text);
            if (!a || !b)
                continue;
            if (std::abs(a->xMin - b->xMin) > tolerance || std::abs(a->yMin - b->yMin) > tolerance)
                problems += QStringLiteral("page %1: \"%2\" at %3,%4 pt, LibreOffice's at %5,%6 pt\n")
                                .arg(i + 1)
                                .arg(w.text)
                                .arg(a->xMin, 0, 'f', 1)
                                .arg(a->yMin, 0, 'f', 1)
                                .arg(b->xMin, 0, 'f', 1)
                                .arg(b->yMin, 0, 'f', 1);
        }
    }
    return problems;
}

} // namespace printedlook
