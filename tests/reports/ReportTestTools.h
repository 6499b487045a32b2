#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

// Helpers of the report tests: the printed lines of a recorded page and what poppler reads
// from a PDF file.
namespace reporttest {

// The text runs of a page gathered into lines (runs on the same base line, left to right,
// joined with "|"), top to bottom.
inline QStringList linesOf(const reportkit::ReportRecording &recording, int page)
{
    std::map<long, std::vector<const reportkit::ReportTextRun *>> byLine;
    for (const auto &run : recording.pages.at(size_t(page)).texts)
        byLine[std::lround(run.y * 1000)].push_back(&run);
    QStringList lines;
    for (auto &[y, runs] : byLine) {
        std::sort(runs.begin(), runs.end(), [](auto *a, auto *b) { return a->x < b->x; });
        QStringList parts;
        for (auto *run : runs)
            parts << run->text;
        lines << parts.join('|');
    }
    return lines;
}

inline QStringList allLines(const reportkit::ReportRecording &recording)
{
    QStringList lines;
    for (int p = 0; p < recording.pageCount(); ++p)
        lines << linesOf(recording, p);
    return lines;
}

inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The page count pdfinfo reports; -1 when it reads no PDF.
inline int pdfPages(const QString &path)
{
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool("pdfinfo", {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

inline QString pdfText(const QString &path)
{
    return runTool("pdftotext", {"-layout", path, "-"});
}

// One word as poppler reads it back from a PDF, in points from the page's top-left corner.
struct PdfWord
{
    int page = 0; // from 0
    double pageWidth = 0, pageHeight = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

// Every word of a PDF file with its box (pdftotext -bbox).
inline std::vector<PdfWord> pdfWords(const QString &path)
{
    const QString html = runTool("pdftotext", {"-bbox", path, "-"});
    static const QRegularExpression pageTag(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordTag(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = -1;
    double width = 0, height = 0;
    for (const QString &line : html.split(QLatin1Char('\n'))) {
        if (const auto m = pageTag.match(line); m.hasMatch()) {
            ++page;
            width = m.captured(1).toDouble();
            height = m.captured(2).toDouble();
        } else if (const auto w = wordTag.match(line); w.hasMatch()) {
            PdfWord word;
            word.page = page;
            word.pageWidth = width;
            word.pageHeight = height;
            word.xMin = w.captured(1).toDouble();
            word.yMin = w.captured(2).toDouble();
            word.xMax = w.captured(3).toDouble();
            word.yMax = w.captured(4).toDouble();
            word.text = w.captured(5)
                            .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            words.push_back(word);
        }
    }
    return words;
}

// The words of a PDF that stand outside the page's side margins (inches), as "page: word".
inline QStringList wordsOutsideMargins(const std::vector<PdfWord> &words, double left, double right)
{
    // Glyph boxes may reach a hair past the advance of the last letter.
    constexpr double slack = 0.5; // points
    QStringList outside;
    for (const PdfWord &w : words)
        if (w.xMin < left * 72 - slack || w.xMax > w.pageWidth - right * 72 + slack)
            outside << QStringLiteral("%1: %2 (%3..%4 of %5 pt)")
                           .arg(w.page + 1)
                           .arg(w.text)
                           .arg(w.xMin)
                           .arg(w.xMax)
                           .arg(w.pageWidth);
    return outside;
}

} // namespace reporttest
