#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QFont>
#include <QStringView>

namespace reportkit {

// The one source of font metrics for laying out reports. Widths and heights
// come from the font's design metrics (no hinting, no kerning), never from a
// screen or printer, so a report breaks lines and pages the same way on every
// workstation and in preview, printout and PDF alike. The Windows names the
// reports use map to the metric-compatible Liberation faces.
class ReportFonts
{
public:
    // Registers the Windows font names as substitutes once per process.
    static void installSubstitutions();
    // The installed family that stands for a report font name.
    static QString family(const QString &name);
    // The face used for drawing, sized in pixels of the painter's units.
    static QFont drawingFont(const ReportFont &font, int pixelSize);

    // Metrics in inches for a font of the given size.
    static double ascent(const ReportFont &font);
    static double descent(const ReportFont &font);
    static double leading(const ReportFont &font);
    static double lineHeight(const ReportFont &font); // ascent + descent + leading
    static double textWidth(const ReportFont &font, QStringView text);
    // The family the metric source actually resolved to (to check the mapping).
    static QString resolvedFamily(const ReportFont &font);
};

} // namespace reportkit
