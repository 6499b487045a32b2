#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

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

} // namespace reporttest
