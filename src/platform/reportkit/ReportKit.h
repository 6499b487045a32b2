#pragma once

// The report layer: reports are drawn once and replayed everywhere.
//  - ReportCanvas: the drawing interface of a report run (header, body, footer
//    handlers; fonts, tab cells with box lines, text, lines, lines left, new
//    page, abort, status text), in inches from the paper's corner.
//  - ReportMemoBuffer: memo text word-wrapped into a column, across pages.
//  - ReportLabelSheet: where the labels of a label sheet lie.
//  - ReportRecording: the recorded pages; ReportFile keeps them on disk.
//  - ReportRenderer: replays pages to an image, a printer or a PDF file.
//  - ReportPdf: writes a recording as a PDF file without the painter.
//  - PrinterFile: every print, so that a print to a PDF file replaces the
//    file only when it is complete.
//  - ReportPreview: a widget showing a recording or report file page by
//    page, with zoom (fit width, whole page, percent) and page navigation.
//  - ReportFonts: the one metric source; maps Arial, Times New Roman and
//    Courier New to the Liberation faces. Failures raise ReportError.

#include "platform/reportkit/PrinterFile.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/ReportLabelSheet.h"
#include "platform/reportkit/ReportMemoBuffer.h"
#include "platform/reportkit/ReportPdf.h"
#include "platform/reportkit/ReportPreview.h"
#include "platform/reportkit/ReportRecording.h"
#include "platform/reportkit/ReportRenderer.h"
#include "platform/reportkit/ReportTab.h"
