#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QImage>
#include <QString>

class QPainter;
class QPrinter;

namespace reportkit {

// Replays recorded pages onto any paint device: a preview image at any zoom,
// a printer (page range, copies) or a PDF whose text stays text.
class ReportRenderer
{
public:
    // Paints a page with its paper corner at the painter's origin, at the given
    // device pixels per inch. Pages outside the recording paint nothing.
    static void paintPage(QPainter &painter, const ReportRecording &recording, int page, double pixelsPerInchX,
                          double pixelsPerInchY);
    // The page (from 0) on white paper at pixelsPerInch.
    static QImage renderPage(const ReportRecording &recording, int page, double pixelsPerInch);
    // Prints pages from..to (from 1, inclusive; clamped to the report) copies
    // times, collated, with the recording's paper and orientation. A print to a
    // PDF file replaces the file only once it is complete (PrinterFile).
    // Raises ReportError saying what failed.
    static void print(const ReportRecording &recording, QPrinter &printer, int fromPage, int toPage,
                      int copies = 1);
    // Writes the whole report as a PDF file (complete or not at all).
    static void savePdf(const ReportRecording &recording, const QString &path);
};

} // namespace reportkit
