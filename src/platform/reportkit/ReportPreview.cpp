/*
 * Shows one page of a recording inside a scroll area. A PageView child, sized from the page's
 * inches and the zoom, paints that page through ReportRenderer on a grey border with a shadow. The
 * preview owns the recording, the zero-based page index mPage, and the zoom mode and percent. Each
 * page or zoom change resizes or repaints the view and emits pageChanged or zoomChanged. Fit-width
 * and whole-page modes recompute the percent on every resize.
 */
#include "platform/reportkit/ReportPreview.h"

#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportRenderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <array>
#include <cmath>

namespace reportkit {

namespace {

// Grey border around the page, in pixels.
constexpr int kBorder = 12;
// The page's shadow, and one pixel for rounding the page size up.
constexpr int kShadow = 3;
// Both borders, the shadow and one rounding pixel: 28 pixels taken from the viewport before
// fitting.
constexpr int kFrame = 2 * kBorder + kShadow + 1;
constexpr double kMinPercent = 5;
constexpr double kMaxPercent = 800;
constexpr std::array<double, 12> kSteps{10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800};

} // namespace

// The page on its grey desk. It is painted straight from the recording, only
// where exposed, so a high zoom costs no page-sized image.
class ReportPreview::PageView : public QWidget
{
public:
    explicit PageView(ReportPreview *owner)
        : QWidget(owner)
        , mOwner(owner)
    {
        setObjectName(QStringLiteral("PageView"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // With no pages, only the grey background shows.
        if (mOwner->pageCount() == 0)
            return;
        QPainter p(this);
        p.setClipRect(event->rect());
        const double ppi = mOwner->pixelsPerInch();
        const QSizeF inches = mOwner->recording().pageSize();
        // The paper is rounded up to whole pixels at the current zoom, the same way applyZoom
        // sizes the view.
        const QRect paper(kBorder, kBorder, int(std::ceil(inches.width() * ppi)),
                          int(std::ceil(inches.height() * ppi)));
        p.fillRect(paper.translated(kShadow, kShadow), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);
        p.translate(kBorder, kBorder);
        // Clipping to the paper keeps the renderer off the border and shadow. The renderer gets
        // the same pixels per inch for both axes and the zero-based page.
        p.setClipRect(QRect(QPoint(0, 0), paper.size()), Qt::IntersectClip);
        ReportRenderer::paintPage(p, mOwner->recording(), mOwner->currentPage() - 1, ppi, ppi);
    }

private:
    ReportPreview *mOwner;
};

ReportPreview::ReportPreview(QWidget *parent)
    : QScrollArea(parent)
    , mRecording(std::make_unique<ReportRecording>())
{
    setObjectName(QStringLiteral("ReportPreview"));
    viewport()->setObjectName(QStringLiteral("PreviewViewport"));
    horizontalScrollBar()->setObjectName(QStringLiteral("PreviewHorizontalScrollBar"));
    verticalScrollBar()->setObjectName(QStringLiteral("PreviewVerticalScrollBar"));
    mView = new PageView(this);
    setWidget(mView);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    // The 100 matters only in Percent mode; fit-width ignores it.
    applyZoom(ZoomMode::FitWidth, 100);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setRecording(ReportRecording recording)
{
    *mRecording = std::move(recording);
    // A new recording starts at its first page, and the zoom is recomputed because its page size
    // may differ.
    mPage = 0;
    mView->update();
    applyZoom(mMode, mPercent);
    emit pageChanged(currentPage(), pageCount());
}

void ReportPreview::loadFile(const QString &path)
{
    setRecording(ReportFile::read(path));
}

void ReportPreview::clear()
{
    setRecording(ReportRecording{});
}

int ReportPreview::pageCount() const
{
    return mRecording->pageCount();
}

QSizeF ReportPreview::pageInches() const
{
    return mRecording->pageSize();
}

double ReportPreview::screenDpiX() const
{
    return logicalDpiX() > 0 ? logicalDpiX() : 96;
}

double ReportPreview::screenDpiY() const
{
    return logicalDpiY() > 0 ? logicalDpiY() : 96;
}

double ReportPreview::pixelsPerInch() const
{
    return screenDpiX() * mPercent / 100;
}

double ReportPreview::fitWidthPercent() const
{
    // Leave room for the vertical scroll bar so fitting the width does not
    // itself call for a horizontal one.
    double room = viewport()->width() - kFrame;
    // The bar's width is subtracted only while the bar is hidden but allowed. For example, an
    // 844-pixel viewport leaves 816, a 16-pixel bar leaves 800, and an 8.5-inch page at 96 dpi
    // (816 pixels) gives about 98%.
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !verticalScrollBar()->isVisible())
        room -= verticalScrollBar()->sizeHint().width();
    double percent = room / (pageInches().width() * screenDpiX()) * 100;
    return qBound(kMinPercent, percent, kMaxPercent);
}

double ReportPreview::wholePagePercent() const
{
    double w = (viewport()->width() - kFrame) / (pageInches().width() * screenDpiX());
    double h = (viewport()->height() - kFrame) / (pageInches().height() * screenDpiY());
    // The smaller ratio makes the page fit both ways.
    return qBound(kMinPercent, qMin(w, h) * 100, kMaxPercent);
}

void ReportPreview::applyZoom(ZoomMode mode, double percent)
{
    mMode = mode;
    double before = mPercent;
    if (mode == ZoomMode::FitWidth)
        mPercent = fitWidthPercent();
    else if (mode == ZoomMode::WholePage)
        mPercent = wholePagePercent();
    else
        mPercent = qBound(kMinPercent, percent, kMaxPercent);
    const double ppi = pixelsPerInch();
    QSize page(int(std::ceil(pageInches().width() * ppi)), int(std::ceil(pageInches().height() * ppi)));
    mView->resize(page + QSize(2 * kBorder + kShadow, 2 * kBorder + kShadow));
    mView->update();
    // Resizes that keep the same fit emit nothing.
    if (before != mPercent)
        emit zoomChanged(mPercent);
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Fit modes follow the viewport size; a fixed percent is left alone.
    if (mMode != ZoomMode::Percent)
        applyZoom(mMode, mPercent);
}

void ReportPreview::showPage(int index)
{
    if (pageCount() == 0)
        return;
    // Clamping makes nextPage on the last page and priorPage on the first page do nothing.
    index = qBound(0, index, pageCount() - 1);
    if (index == mPage)
        return;
    mPage = index;
    mView->update();
    scrollToTop();
    emit pageChanged(currentPage(), pageCount());
}

void ReportPreview::firstPage()
{
    showPage(0);
}

void ReportPreview::priorPage()
{
    showPage(mPage - 1);
}

void ReportPreview::nextPage()
{
    showPage(mPage + 1);
}

void ReportPreview::lastPage()
{
    showPage(pageCount() - 1);
}

void ReportPreview::goToPage(int page)
{
    // page counts from 1 here.
    showPage(page - 1);
}

void ReportPreview::setZoomPercent(double percent)
{
    applyZoom(ZoomMode::Percent, percent);
}

void ReportPreview::zoomToFitWidth()
{
    applyZoom(ZoomMode::FitWidth, mPercent);
}

void ReportPreview::zoomToWholePage()
{
    applyZoom(ZoomMode::WholePage, mPercent);
}

void ReportPreview::zoomIn()
{
    // The 0.5 margin skips the step the zoom already sits on. From 98.04%, zoomIn goes to 100;
    // from 99.8%, it goes to 125; above 799.5%, it stays at 800.
    for (double step : kSteps)
        if (step > mPercent + 0.5) {
            setZoomPercent(step);
            return;
        }
    setZoomPercent(kSteps.back());
}

void ReportPreview::zoomOut()
{
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
        if (*it < mPercent - 0.5) {
            setZoomPercent(*it);
            return;
        }
    // With no smaller step, the smallest step, 10%, is set.
    setZoomPercent(kSteps.front());
}

void ReportPreview::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ReportPreview::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace reportkit
