/*
 * Records a report run as pages of text runs, lines and rectangles, then writes the recording to a
 * report file and/or prints it. execute drives the handlers in order: before-print, then for each
 * page header, body, footer, with newPage ending one page and starting the next. Every drawing
 * step passes through checkStep, which refuses steps outside a run, lets window events through on
 * a clock and turns an abort into a RunStopped throw that execute catches. Print position, tab
 * stops, font and pen are canvas state that each step reads and updates; the recording is rebuilt
 * from empty at each run.
 */
#include "platform/reportkit/ReportCanvas.h"

#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/ReportRenderer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>

#include <cmath>

namespace reportkit {

namespace {

// Thrown by the first drawing step after abort(); execute() catches it. It is
// not a std::exception, so a report body that catches those keeps no hold on it.
struct RunStopped
{ };

// How often a run lets window messages through (Cancel, repaints), in milliseconds.
constexpr int kEventsEveryMs = 50;

} // namespace

// Font substitutions are installed before any text is measured or drawn through this canvas.
ReportCanvas::ReportCanvas()
{
    ReportFonts::installSubstitutions();
}

ReportCanvas::~ReportCanvas() = default;

void ReportCanvas::clearHandlers()
{
    mOnBeforePrint = nullptr;
    mOnPrintHeader = nullptr;
    mOnPrint = nullptr;
    mOnPrintFooter = nullptr;
}

// All run state is reset before the handlers are called, so a second run starts from page 0 with a
// fresh recording, no tab cell and no cached font index.
bool ReportCanvas::execute()
{
    if (mRunning)
        throw ReportError(QStringLiteral("A report is already running."));
    mRecording = ReportRecording{};
    mAborted = false;
    mPage = 0;
    mTabIndex = -1;
    mFontIndexValid = false;
    mInPageEvent = false;
    mRunning = true;
    mEventClock.invalidate();
    // Clears mRunning on every way out of the try block, including handler exceptions that pass
    // through execute.
    struct Finish
    {
        ReportCanvas *canvas;
        ~Finish() { canvas->mRunning = false; }
    } finish{this};

    try {
        if (mOnBeforePrint)
            mOnBeforePrint(*this);
        checkStep();
        // The paper is fixed for the whole run once the set-up is done.
        mRecording.paperSize = mPaperSize;
        mRecording.orientation = mOrientation;
        mRecording.title = mTitle;
        // One page is started even when there is no body handler, so a completed run always
        // records at least one page.
        startPage();
        if (mOnPrint)
            mOnPrint(*this);
        checkStep();
        endPage();
        checkStep();
    } catch (const RunStopped &) {
        // An aborted run returns before the file and printer steps, so it writes and prints
        // nothing.
        mRunning = false;
        refreshStatus();
        return false;
    }
    mRunning = false;
    if (!mFileName.isEmpty())
        ReportFile::write(mRecording, mFileName);
    if (mPrinter) {
        int from = 1;
        int to = mRecording.pageCount();
        // A page range is honoured only when the printer asks for one with a positive first page;
        // a last page of 0 means up to the end, and the end is capped at the pages recorded.
        // Copies are at least 1.
        if (mPrinter->printRange() == QPrinter::PageRange && mPrinter->fromPage() > 0) {
            from = mPrinter->fromPage();
            to = qMin(to, mPrinter->toPage() > 0 ? mPrinter->toPage() : to);
        }
        ReportRenderer::print(mRecording, *mPrinter, from, to, qMax(1, mPrinter->copyCount()));
    }
    refreshStatus();
    return true;
}

void ReportCanvas::abort()
{
    mAborted = true;
}

// The recording is moved out and replaced by an empty one, so the canvas keeps no pages
// afterwards.
ReportRecording ReportCanvas::takeRecording()
{
    ReportRecording r = std::move(mRecording);
    mRecording = ReportRecording{};
    return r;
}

void ReportCanvas::setPaperSize(const QSizeF &inches)
{
    // Written as a negated range check so that NaN sizes, which fail every comparison, are refused
    // too; both sides must lie in (0, 100] inches.
    if (!(inches.width() > 0 && inches.height() > 0 && inches.width() <= 100 && inches.height() <= 100))
        throw ReportError(
            QStringLiteral("The paper size %1 x %2 in is not usable.").arg(inches.width()).arg(inches.height()));
    mPaperSize = inches;
}

double ReportCanvas::pageWidth() const
{
    return mOrientation == Orientation::Landscape ? mPaperSize.height() : mPaperSize.width();
}

double ReportCanvas::pageHeight() const
{
    return mOrientation == Orientation::Landscape ? mPaperSize.width() : mPaperSize.height();
}

void ReportCanvas::setFont(const QString &name, double size)
{
    mFont.name = name;
    mFont.size = size;
}

double ReportCanvas::textWidth(const QString &text) const
{
    return ReportFonts::textWidth(mFont, text);
}

// Example: with a width that holds "one two" but not "one two three", "one two three" gives "one
// two" and "three"; a blank paragraph gives an empty line; empty text gives no lines.
QStringList ReportCanvas::wrapText(const QString &text, double width) const
{
    QStringList out;
    if (text.isEmpty())
        return out;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList paragraphs = text.split(breaks);
    // A closing line break ends the last line; it does not open an empty one.
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    const double space = textWidth(QStringLiteral(" "));
    for (QString paragraph : paragraphs) {
        paragraph.replace(QLatin1Char('\t'), QLatin1Char(' '));
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            out << QString();
            continue;
        }
        QString line;
        double lineWidth = 0;
        for (QString word : words) {
            double w = textWidth(word);
            // A word joins the line when the line plus a space plus the word still fits; the first
            // word of a line is always taken.
            if (!line.isEmpty() && lineWidth + space + w <= width) {
                line += QLatin1Char(' ') + word;
                lineWidth += space + w;
                continue;
            }
            if (!line.isEmpty()) {
                out << line;
                line.clear();
                lineWidth = 0;
            }
            // A word wider than the column is broken where it must be.
            while (w > width && word.size() > 1) {
                // Takes the longest prefix that fits, but at least one character, so a single
                // character wider than the column still makes progress.
                qsizetype n = 1;
                while (n < word.size() && textWidth(word.left(n + 1)) <= width)
                    ++n;
                out << word.left(n);
                word = word.mid(n);
                w = textWidth(word);
            }
            line = word;
            lineWidth = w;
        }
        out << line;
    }
    return out;
}

double ReportCanvas::lineHeight() const
{
    if (mLinesPerInch > 0)
        return 1.0 / mLinesPerInch;
    return ReportFonts::lineHeight(mFont);
}

double ReportCanvas::baselineOffset() const
{
    // The line's spare height (leading) is shared above and below the text.
    double a = ReportFonts::ascent(mFont);
    double d = ReportFonts::descent(mFont);
    return a + (lineHeight() - a - d) / 2;
}

double ReportCanvas::lineTop() const
{
    return mY - baselineOffset();
}

void ReportCanvas::setLineTop(double top)
{
    mY = top + baselineOffset();
}

void ReportCanvas::home()
{
    mX = mMarginLeft;
    mTabIndex = -1;
    setLineTop(mMarginTop);
}

void ReportCanvas::newLine()
{
    // checkStep comes first, so newLine outside a run throws and an abort stops the run here.
    checkStep();
    mX = mMarginLeft;
    mTabIndex = -1;
    mY += lineHeight();
}

int ReportCanvas::linesLeft() const
{
    // Lines are counted from the current line's top to the bottom margin, so the current line is
    // included.
    double room = pageHeight() - mMarginBottom - lineTop();
    if (room <= 0)
        return 0;
    // Rounding in the sums must not lose a line that fits exactly.
    return int(std::floor(room / lineHeight() + 1e-9));
}

void ReportCanvas::newPage()
{
    checkStep();
    // Headers and footers are called from startPage and endPage, so a new page from inside them
    // would start pages recursively; it is refused.
    if (mInPageEvent)
        throw ReportError(QStringLiteral("A new page cannot start in a page header or footer."));
    endPage();
    // The footer may have been the step that saw the abort, so it is checked again before another
    // page is opened.
    checkStep();
    startPage();
}

void ReportCanvas::startPage()
{
    // The page number rises and an empty page is appended before home() and the header, so the
    // header draws on the new page and the status shows its number.
    ++mPage;
    mRecording.pages.emplace_back();
    home();
    refreshStatus();
    if (mOnPrintHeader) {
        mInPageEvent = true;
        mOnPrintHeader(*this);
        mInPageEvent = false;
    }
}

void ReportCanvas::endPage()
{
    if (mOnPrintFooter) {
        mInPageEvent = true;
        mOnPrintFooter(*this);
        mInPageEvent = false;
    }
}

void ReportCanvas::checkStep()
{
    if (!mRunning)
        throw ReportError(QStringLiteral("Report pages can only be drawn while a report runs."));
    // On a clock rather than every so many steps: a step costs anything from a line to a page,
    // and an event pass (with the repaints it brings) would otherwise cost more than the steps.
    if (mProcessEvents && (!mEventClock.isValid() || mEventClock.elapsed() >= kEventsEveryMs)) {
        QCoreApplication::processEvents();
        mEventClock.start();
    }
    if (mAborted) {
        // The flag is cleared here because the throw skips the code in startPage and endPage that
        // would clear it.
        mInPageEvent = false;
        throw RunStopped{};
    }
}

// Valid only during a run, after startPage has appended at least one page.
ReportPage &ReportCanvas::page()
{
    return mRecording.pages.back();
}

void ReportCanvas::addText(double x, const QString &text)
{
    addText(x, mY, text);
}

void ReportCanvas::addText(double x, double y, const QString &text)
{
    // Empty text records nothing; callers still advance the print position by its width, which is
    // 0.
    if (text.isEmpty())
        return;
    // The recording's font index is looked up only when the font differs from the one last
    // indexed.
    if (!mFontIndexValid || !(mIndexedFont == mFont)) {
        mFontIndex = mRecording.fontIndex(mFont);
        mIndexedFont = mFont;
        mFontIndexValid = true;
    }
    page().texts.push_back(ReportTextRun{x, y, mFontIndex, mFontColour, text});
}

void ReportCanvas::print(const QString &text)
{
    checkStep();
    // split always returns at least one part, so parts[0] exists; each further part is preceded by
    // one tab.
    const QStringList parts = text.split(QLatin1Char('\t'));
    if (!parts[0].isEmpty()) {
        addText(mX, parts[0]);
        mX += textWidth(parts[0]);
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        moveOntoTab();
        const QString &part = parts[i];
        // After the last tab stop moveOntoTab still counts on, so mTabIndex lies past the stops
        // and the text follows at the current position.
        if (mTabIndex >= 0 && mTabIndex < int(mTabs.size())) {
            const ReportTab &cell = mTabs[size_t(mTabIndex)];
            double w = textWidth(part);
            double x = cell.position + cell.margin;
            if (cell.justify == Justify::Right)
                x = cell.position + cell.width - cell.margin - w;
            else if (cell.justify == Justify::Center)
                x = cell.position + (cell.width - w) / 2;
            addText(x, part);
            // The position ends at the cell's right edge whatever the text width, so the next tab
            // lands on the next cell.
            mX = cell.position + cell.width;
        } else if (!part.isEmpty()) {
            // Past the last tab stop the text simply follows.
            addText(mX, part);
            mX += textWidth(part);
        }
    }
}

void ReportCanvas::moveOntoTab()
{
    // The cell index advances even past the last stop, which lets print tell that no cell is left.
    ++mTabIndex;
    if (mTabIndex >= int(mTabs.size()))
        return;
    const ReportTab &cell = mTabs[size_t(mTabIndex)];
    double top = lineTop();
    double bottom = top + lineHeight();
    double left = cell.position;
    double right = cell.position + cell.width;
    if (cell.shade > 0) {
        // Shade is a percentage, clamped to 0..100, darkening from white: 25 gives 255 - 6375/100
        // = 192 on each channel.
        int grey = 255 - qBound(0, cell.shade, 100) * 255 / 100;
        ReportRect r;
        r.left = left;
        r.top = top;
        r.width = cell.width;
        r.height = bottom - top;
        r.stroked = false;
        r.filled = true;
        r.fill = qRgb(grey, grey, grey);
        page().rects.push_back(r);
    }
    auto line = [this](double x1, double y1, double x2, double y2) {
        page().lines.push_back(ReportLine{x1, y1, x2, y2, mPenWidth, mPenColour});
    };
    // Each border bit of the cell draws one edge of the current line's box with the current pen.
    if (cell.lines & BoxLineTop)
        line(left, top, right, top);
    if (cell.lines & BoxLineBottom)
        line(left, bottom, right, bottom);
    if (cell.lines & BoxLineLeft)
        line(left, top, left, bottom);
    if (cell.lines & BoxLineRight)
        line(right, top, right, bottom);
}

void ReportCanvas::printLn(const QString &text)
{
    print(text);
    newLine();
}

void ReportCanvas::printTab(const QString &text)
{
    // A leading tab makes print move onto the next cell before printing text.
    print(QLatin1Char('\t') + text);
}

void ReportCanvas::printLeft(const QString &text, double x)
{
    checkStep();
    addText(x, text);
    mX = x + textWidth(text);
}

void ReportCanvas::printCenter(const QString &text, double x)
{
    checkStep();
    double w = textWidth(text);
    addText(x - w / 2, text);
    // The position ends at the right end of the centred text.
    mX = x + w / 2;
}

void ReportCanvas::printRight(const QString &text, double x)
{
    checkStep();
    addText(x - textWidth(text), text);
    mX = x;
}

void ReportCanvas::printXY(double x, double y, const QString &text)
{
    checkStep();
    // Sets the base line as well as drawing, so later prints continue on this line.
    mY = y;
    addText(x, y, text);
    mX = x + textWidth(text);
}

void ReportCanvas::printFooter(const QString &text, Justify justify)
{
    checkStep();
    // The base line of the last whole line that ends at the bottom margin; the print position is
    // left unchanged.
    double y = pageHeight() - mMarginBottom - lineHeight() + baselineOffset();
    double left = mMarginLeft;
    double right = pageWidth() - mMarginRight;
    double w = textWidth(text);
    double x = left;
    if (justify == Justify::Right)
        x = right - w;
    else if (justify == Justify::Center)
        x = (left + right - w) / 2;
    addText(x, y, text);
}

void ReportCanvas::printBlock(double x, double top, const QStringList &lines)
{
    checkStep();
    // The first line is placed by its top, and each following base line is one line height lower;
    // the position is left under the last line.
    setLineTop(top);
    for (const QString &line : lines) {
        addText(x, line);
        mY += lineHeight();
    }
    mX = x;
    mTabIndex = -1;
}

void ReportCanvas::setTab(double position, Justify justify, double width, double margin, int lines, int shade)
{
    mTabs.push_back(ReportTab{position, justify, width, margin, lines, shade});
}

void ReportCanvas::clearTabs()
{
    mTabs.clear();
    mTabIndex = -1;
}

void ReportCanvas::saveTabs(int set)
{
    if (set < 1 || set > int(mSavedTabs.size()))
        throw ReportError(QStringLiteral("Tab set %1 does not exist (sets 1 to 10).").arg(set));
    // Sets are numbered 1 to 10 and kept as copies; saving over a set replaces it.
    mSavedTabs[size_t(set - 1)] = mTabs;
}

void ReportCanvas::restoreTabs(int set)
{
    if (set < 1 || set > int(mSavedTabs.size()))
        throw ReportError(QStringLiteral("Tab set %1 does not exist (sets 1 to 10).").arg(set));
    // A set never saved is empty and is refused instead of restoring no stops.
    if (!mSavedTabs[size_t(set - 1)])
        throw ReportError(QStringLiteral("Tab set %1 was never saved.").arg(set));
    mTabs = *mSavedTabs[size_t(set - 1)];
    mTabIndex = -1;
}

void ReportCanvas::drawLine(double x1, double y1, double x2, double y2)
{
    checkStep();
    page().lines.push_back(ReportLine{x1, y1, x2, y2, mPenWidth, mPenColour});
}

void ReportCanvas::rectangle(double x1, double y1, double x2, double y2)
{
    // Outline only, with the current pen; fillRect instead fills with the colour and draws no
    // outline.
    addRect(x1, y1, x2, y2, true, 0);
}

void ReportCanvas::fillRect(double x1, double y1, double x2, double y2, const QColor &colour)
{
    addRect(x1, y1, x2, y2, false, colour.rgba());
}

void ReportCanvas::addRect(double x1, double y1, double x2, double y2, bool stroked, QRgb fill)
{
    checkStep();
    ReportRect r;
    // Corners may be given in any order; the rectangle is normalised to top-left corner and
    // positive size.
    r.left = qMin(x1, x2);
    r.top = qMin(y1, y2);
    r.width = std::abs(x2 - x1);
    r.height = std::abs(y2 - y1);
    r.penWidth = mPenWidth;
    r.pen = mPenColour;
    r.stroked = stroked;
    r.filled = !stroked;
    r.fill = stroked ? r.fill : fill;
    page().rects.push_back(r);
}

// Held through a QPointer, so a label deleted during a run stops being updated.
void ReportCanvas::setStatusLabel(QLabel *label)
{
    mStatusLabel = label;
}

void ReportCanvas::setStatusDevice(const QString &device, const QString &port)
{
    mStatusDevice = device;
    mStatusPort = port;
}

// Example: the format "Page %p on %d" on page 3 of device "Laser" gives "Page 3 on Laser"; a CR,
// with or without a following LF, becomes one line break.
QString ReportCanvas::statusText() const
{
    QString out;
    const QString &f = mStatusFormat;
    for (qsizetype i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < f.size() && f[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('%') && i + 1 < f.size()) {
            QChar code = f[i + 1].toLower();
            if (code == QLatin1Char('p'))
                out += QString::number(mPage);
            else if (code == QLatin1Char('d'))
                out += mStatusDevice;
            else if (code == QLatin1Char('t'))
                out += mStatusPort;
            else if (code == QLatin1Char('%'))
                out += QLatin1Char('%');
            else {
                // An unknown code keeps its percent sign, and the next pass copies the code
                // character, so "%x" stays "%x"; a percent sign at the very end is copied as it
                // is.
                out += c;
                continue;
            }
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void ReportCanvas::refreshStatus()
{
    if (mStatusLabel)
        mStatusLabel->setText(statusText());
}

} // namespace reportkit
