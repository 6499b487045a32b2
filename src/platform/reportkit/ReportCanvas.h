#pragma once

#include "platform/reportkit/ReportRecording.h"
#include "platform/reportkit/ReportTab.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPrinter;

namespace reportkit {

// The drawing interface report bodies are written against. A run calls the
// before-print handler once, then for every page the header handler, the body
// handler (which fills pages and starts new ones with newPage()) and, at the
// end of each page, the footer handler. Everything drawn is recorded; when the
// run completes, the recording goes to the report file (setFileName) and/or
// the printer (setPrinter). An aborted run records nothing further, writes no
// file and prints nothing.
//
// Units are inches from the top-left corner of the paper as it lies in the
// orientation of the run. The vertical print position (yPos) is the base line
// of the current print line; lines advance by the current font's line height,
// or by 1/lines per inch when those are set. Pages never break by
// themselves: the body asks linesLeft() and calls newPage().
class ReportCanvas
{
public:
    using Handler = std::function<void(ReportCanvas &)>;

    ReportCanvas();
    ~ReportCanvas();
    ReportCanvas(const ReportCanvas &) = delete;
    ReportCanvas &operator=(const ReportCanvas &) = delete;

    // --- the run
    void setOnBeforePrint(Handler handler) { mOnBeforePrint = std::move(handler); }
    void setOnPrintHeader(Handler handler) { mOnPrintHeader = std::move(handler); }
    void setOnPrint(Handler handler) { mOnPrint = std::move(handler); }
    void setOnPrintFooter(Handler handler) { mOnPrintFooter = std::move(handler); }
    void clearHandlers();
    // Runs the report; true when it completed, false when it was aborted.
    // Errors of the handlers, the file or the printer pass through.
    bool execute();
    bool running() const { return mRunning; }
    // Asks the run to stop at its next step; aborted() stays true until the next run.
    void abort();
    bool aborted() const { return mAborted; }
    // Lets window messages through now and then during a run, so a Cancel
    // button can abort it.
    void setProcessEvents(bool on) { mProcessEvents = on; }

    // --- destinations of a completed run
    void setFileName(const QString &path) { mFileName = path; }
    QString fileName() const { return mFileName; }
    // Prints the completed run on this printer (its page range and copies).
    void setPrinter(QPrinter *printer) { mPrinter = printer; }
    void setTitle(const QString &title) { mTitle = title; }
    QString title() const { return mTitle; }
    const ReportRecording &recording() const { return mRecording; }
    ReportRecording takeRecording();

    // --- page set-up
    void setPaperSize(const QSizeF &inches);
    QSizeF paperSize() const { return mPaperSize; }
    void setOrientation(Orientation orientation) { mOrientation = orientation; }
    Orientation orientation() const { return mOrientation; }
    double pageWidth() const;
    double pageHeight() const;
    void setMarginLeft(double v) { mMarginLeft = v; }
    void setMarginRight(double v) { mMarginRight = v; }
    void setMarginTop(double v) { mMarginTop = v; }
    void setMarginBottom(double v) { mMarginBottom = v; }
    double marginLeft() const { return mMarginLeft; }
    double marginRight() const { return mMarginRight; }
    double marginTop() const { return mMarginTop; }
    double marginBottom() const { return mMarginBottom; }
    // The unprintable strip at the bottom edge of the paper. It is a property
    // of the report, not of the printer in use, so the layout stays the same
    // on every device.
    void setBottomWaste(double v) { mBottomWaste = v; }
    double bottomWaste() const { return mBottomWaste; }

    // --- fonts
    void setFont(const QString &name, double size);
    void setFontName(const QString &name) { mFont.name = name; }
    void setFontSize(double points) { mFont.size = points; }
    void setBold(bool on) { mFont.bold = on; }
    void setItalic(bool on) { mFont.italic = on; }
    void setUnderline(bool on) { mFont.underline = on; }
    void setFontColor(const QColor &colour) { mFontColour = colour.rgba(); }
    const ReportFont &font() const { return mFont; }
    QColor fontColor() const { return QColor::fromRgba(mFontColour); }
    double textWidth(const QString &text) const;
    // Splits text into lines no wider than width in the current font: words
    // wrap at blanks, line breaks in the text are kept, a word wider than the
    // column is broken where it must be.
    QStringList wrapText(const QString &text, double width) const;

    // --- lines and positions
    // 0 means the line height comes from the font.
    void setLinesPerInch(double lpi) { mLinesPerInch = lpi; }
    double lineHeight() const;
    double xPos() const { return mX; }
    double yPos() const { return mY; }
    void setXPos(double x) { mX = x; }
    void setYPos(double y) { mY = y; }
    // Top of the current print line (its base line less the font's ascent share).
    double lineTop() const;
    void setLineTop(double top);
    // Puts the print position on the first line under the top margin, at the left margin.
    void home();
    void newLine();
    // Whole lines of the current font that still fit above the bottom margin,
    // the current line included.
    int linesLeft() const;
    int currentPage() const { return mPage; }
    void newPage();

    // --- text
    // Prints at the print position; each tab character moves to the next tab
    // stop and the text after it is justified in that cell.
    void print(const QString &text);
    void printLn(const QString &text);
    // Moves onto the next tab cell (drawing its box lines and shade) and prints text in it.
    void printTab(const QString &text);
    void tab() { printTab(QString()); }
    void printLeft(const QString &text, double x);
    void printCenter(const QString &text, double x);
    void printRight(const QString &text, double x);
    void printXY(double x, double y, const QString &text);
    // One line at the bottom of the text area, just above the bottom margin,
    // justified across the space between the side margins.
    void printFooter(const QString &text, Justify justify);
    // Prints lines one under the other at x, the first line's top at top.
    void printBlock(double x, double top, const QStringList &lines);

    // --- tab stops
    void setTab(double position, Justify justify, double width, double margin, int lines = BoxLineNone,
                int shade = 0);
    void clearTabs();
    void saveTabs(int set);    // sets 1 to 10
    void restoreTabs(int set); // a set never saved is an error
    const std::vector<ReportTab> &tabs() const { return mTabs; }

    // --- lines and boxes
    void setPenWidth(double inches) { mPenWidth = inches; }
    void setPenColor(const QColor &colour) { mPenColour = colour.rgba(); }
    void drawLine(double x1, double y1, double x2, double y2);
    void rectangle(double x1, double y1, double x2, double y2);
    void fillRect(double x1, double y1, double x2, double y2, const QColor &colour);

    // --- status
    // Place-holders: %p current page, %d device name, %t port, %% a percent
    // sign; a carriage return breaks the line.
    void setStatusFormat(const QString &format) { mStatusFormat = format; }
    QString statusFormat() const { return mStatusFormat; }
    void setStatusLabel(QLabel *label);
    void setStatusDevice(const QString &device, const QString &port);
    QString statusText() const;
    void refreshStatus();

private:
    void checkStep();
    ReportPage &page();
    void addText(double x, const QString &text);
    void addText(double x, double y, const QString &text);
    void moveOntoTab();
    void addRect(double x1, double y1, double x2, double y2, bool stroked, QRgb fill);
    void startPage();
    void endPage();
    double baselineOffset() const;

    Handler mOnBeforePrint, mOnPrintHeader, mOnPrint, mOnPrintFooter;
    bool mRunning = false;
    bool mAborted = false;
    bool mProcessEvents = false;
    bool mInPageEvent = false;
    QElapsedTimer mEventClock;
    QString mFileName;
    QPrinter *mPrinter = nullptr;
    QString mTitle;
    ReportRecording mRecording;

    QSizeF mPaperSize{8.5, 11};
    Orientation mOrientation = Orientation::Portrait;
    double mMarginLeft = 0.5, mMarginRight = 0.5, mMarginTop = 0.5, mMarginBottom = 0.5;
    double mBottomWaste = 0.25;

    ReportFont mFont;
    QRgb mFontColour = 0xff000000;
    quint32 mFontIndex = 0;
    bool mFontIndexValid = false;
    ReportFont mIndexedFont;
    double mLinesPerInch = 0;
    double mX = 0.5, mY = 0.5;
    int mPage = 0;

    std::vector<ReportTab> mTabs;
    int mTabIndex = -1;
    std::array<std::optional<std::vector<ReportTab>>, 10> mSavedTabs;

    double mPenWidth = 0.01;
    QRgb mPenColour = 0xff000000;

    QString mStatusFormat;
    QPointer<QLabel> mStatusLabel;
    QString mStatusDevice, mStatusPort;
};

} // namespace reportkit
