#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>

#include <vector>

namespace reportkit {

enum class Orientation { Portrait, Landscape };

// A font as the report asks for it. The name is the one the report uses
// ("Arial"); ReportFonts maps it to the face installed here.
struct ReportFont
{
    QString name = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const ReportFont &) const = default;
};

// The parts of a recorded page. All positions are inches from the top-left
// corner of the paper as it lies in the report's orientation; y of a text run
// is its base line and x its left end (justification is already applied).
struct ReportTextRun
{
    double x = 0;
    double y = 0;
    quint32 font = 0; // index into ReportRecording::fonts
    QRgb colour = 0xff000000;
    QString text;
    bool operator==(const ReportTextRun &) const = default;
};

struct ReportLine
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.01; // pen width in inches
    QRgb colour = 0xff000000;
    bool operator==(const ReportLine &) const = default;
};

struct ReportRect
{
    double left = 0, top = 0, width = 0, height = 0;
    double penWidth = 0.01;
    QRgb pen = 0xff000000;
    QRgb fill = 0xffffffff;
    bool stroked = true;
    bool filled = false;
    bool operator==(const ReportRect &) const = default;
};

// Filled rectangles are drawn first, then lines, then text, so shading never
// hides what is printed on it.
struct ReportPage
{
    std::vector<ReportRect> rects;
    std::vector<ReportLine> lines;
    std::vector<ReportTextRun> texts;
    bool operator==(const ReportPage &) const = default;
};

// The pages one report run drew. The same recording feeds the preview, the
// printer, the report file and the PDF, so all of them break pages alike.
class ReportRecording
{
public:
    QSizeF paperSize{8.5, 11}; // inches, portrait (width <= height as the paper comes)
    Orientation orientation = Orientation::Portrait;
    QString title;
    std::vector<ReportFont> fonts;
    std::vector<ReportPage> pages;

    // The page as drawn: the paper turned by the orientation.
    QSizeF pageSize() const;
    int pageCount() const { return int(pages.size()); }
    // Index of the font in the font table, added when new.
    quint32 fontIndex(const ReportFont &font);
    // The text of a page, runs in drawing order separated by blanks (tests, search).
    QString pageText(int page) const;

    bool operator==(const ReportRecording &) const = default;
};

} // namespace reportkit
