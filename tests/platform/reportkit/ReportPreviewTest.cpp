/*
 * Drives a ReportPreview widget showing the 130-row sample, three pages, and checks its page
 * navigation, zoom modes, file loading and painting. Each test starts from a fixture that sizes
 * and shows the widget, so layout and fit-width zoom are already settled. Page changes are watched
 * through pageChanged and zoom changes through zoomChanged with QSignalSpy. Painting is judged by
 * grabbing the page widget and comparing its pixels with thresholds, or with ReportRenderer's own
 * image of the same page.
 */
#include "SampleReport.h"

#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportPreview.h"
#include "platform/reportkit/ReportRenderer.h"

#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>

using namespace reportkit;

namespace {

class ReportPreviewTest : public ::testing::Test
{
protected:
    // The widget must be shown and events processed before the tests run, since the fit-width zoom
    // and page widget size depend on the real viewport size.
    void SetUp() override
    {
        preview.resize(900, 700);
        preview.show();
        preview.setRecording(SampleReport::record(130));
        QCoreApplication::processEvents();
    }

    // Returns what qmktest::named gives for "PageView"; the zoom test asserts it is not null.
    QWidget *pageView() const { return qmktest::named<QWidget>(preview, "PageView"); }

    ReportPreview preview;
};

} // namespace

TEST_F(ReportPreviewTest, NavigatesPagesAndTellsTheChange)
{
    QSignalSpy changes(&preview, &ReportPreview::pageChanged);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(preview.pageCount(), 3);
    struct Step
    {
        std::function<void()> command;
        int page;
    };
    // Moves past either end stay put, and goToPage clamps: 99 lands on the last page, 3, and 0 on
    // the first.
    const std::vector<Step> steps{
        {[&] { preview.nextPage(); }, 2},  {[&] { preview.nextPage(); }, 3},  {[&] { preview.nextPage(); }, 3},
        {[&] { preview.priorPage(); }, 2}, {[&] { preview.firstPage(); }, 1}, {[&] { preview.priorPage(); }, 1},
        {[&] { preview.lastPage(); }, 3},  {[&] { preview.goToPage(2); }, 2}, {[&] { preview.goToPage(99); }, 3},
        {[&] { preview.goToPage(0); }, 1},
    };
    QList<int> expected;
    int last = 1;
    for (const Step &s : steps) {
        s.command();
        EXPECT_EQ(preview.currentPage(), s.page);
        // A signal is expected only when the page actually changes, so the trace gives 2, 3, 2, 1,
        // 3, 2, 3, 1 and no entry for the two moves that stay put.
        if (s.page != last)
            expected << s.page;
        last = s.page;
    }
    QList<int> seen;
    for (const QList<QVariant> &args : changes) {
        seen << args.at(0).toInt();
        // The second signal argument is the page count, 3 for every change.
        EXPECT_EQ(args.at(1).toInt(), 3);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(ReportPreviewTest, ZoomsToWidthWholePageAndPercent)
{
    ASSERT_NE(pageView(), nullptr);
    // Opening fits the page width: the page fills the viewport's width, no horizontal scrolling.
    EXPECT_EQ(preview.zoomMode(), ReportPreview::ZoomMode::FitWidth);
    EXPECT_LE(pageView()->width(), preview.viewport()->width());
    EXPECT_GT(pageView()->width(), preview.viewport()->width() - 10);
    EXPECT_FALSE(preview.horizontalScrollBar()->isVisible());

    QSignalSpy zooms(&preview, &ReportPreview::zoomChanged);
    // Zoom moves in steps of 25: 100, then in to 125, then out twice to 75. With the switch away
    // from fit width, that makes 4 zoomChanged signals.
    preview.setZoomPercent(100);
    EXPECT_EQ(preview.zoomPercent(), 100);
    EXPECT_NEAR(preview.pixelsPerInch(), preview.logicalDpiX(), 1e-9);
    EXPECT_GE(pageView()->width(), int(8.5 * preview.logicalDpiX()));
    preview.zoomIn();
    EXPECT_EQ(preview.zoomPercent(), 125);
    preview.zoomOut();
    preview.zoomOut();
    EXPECT_EQ(preview.zoomPercent(), 75);
    EXPECT_EQ(zooms.count(), 4);

    preview.zoomToWholePage();
    QCoreApplication::processEvents();
    EXPECT_LE(pageView()->height(), preview.viewport()->height());
    EXPECT_LE(pageView()->width(), preview.viewport()->width());

    // Fit width follows the window.
    preview.zoomToFitWidth();
    double before = preview.zoomPercent();
    // Narrowing the window lowers the percent, and it must equal fitWidthPercent exactly, showing
    // fit width is recomputed on resize.
    preview.resize(600, 700);
    QCoreApplication::processEvents();
    EXPECT_LT(preview.zoomPercent(), before);
    EXPECT_NEAR(preview.zoomPercent(), preview.fitWidthPercent(), 1e-9);
}

TEST_F(ReportPreviewTest, ShowsTheReportFileAndKeepsThePagesOnAnError)
{
    qmktest::TempFolder folder;
    ReportRecording one;
    ReportCanvas canvas;
    canvas.setOnPrint([](ReportCanvas &c) { c.printLn(QStringLiteral("Only page")); });
    ASSERT_TRUE(canvas.execute());
    ReportFile::write(canvas.recording(), folder.file("001RP.RPT"));
    // Standing on page 3 shows that loading a one-page file moves the current page back to 1.
    preview.goToPage(3);
    preview.loadFile(folder.file("001RP.RPT"));
    EXPECT_EQ(preview.pageCount(), 1);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(preview.recording(), canvas.recording());

    QFile bad(folder.file("BAD.RPT"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(ReportFile::toBytes(SampleReport::record(130)).left(300));
    bad.close();
    // The first 300 bytes of a report are too few to read, so loadFile throws, and the page count
    // of 1 shows the loaded pages were kept.
    EXPECT_THROW(preview.loadFile(folder.file("BAD.RPT")), ReportError);
    EXPECT_EQ(preview.pageCount(), 1);
}

TEST_F(ReportPreviewTest, PaintsThePage)
{
    preview.setZoomPercent(50);
    QImage shot = pageView()->grab().toImage();
    // White paper with dark text on it.
    int dark = 0, white = 0;
    // Every second pixel in both directions is sampled, about a quarter of the image. A white
    // count above width×height/8 therefore means more than half of the samples are white paper.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            int g = qGray(shot.pixel(x, y));
            dark += g < 100;
            white += g > 250;
        }
    EXPECT_GT(dark, 100);
    EXPECT_GT(white, shot.width() * shot.height() / 8);
    // Clearing leaves 0 pages and current page 0, and paging on from there must not fail.
    preview.clear();
    EXPECT_EQ(preview.pageCount(), 0);
    EXPECT_EQ(preview.currentPage(), 0);
    preview.nextPage(); // nothing to show, nothing breaks
}

TEST_F(ReportPreviewTest, ShowsWhatThePrintoutShows)
{
    preview.setZoomPercent(60);
    preview.goToPage(2);
    const double ppi = preview.pixelsPerInch();
    // renderPage counts pages from 0, so index 1 is the page 2 shown after goToPage(2).
    QImage expected =
        ReportRenderer::renderPage(preview.recording(), 1, ppi).convertToFormat(QImage::Format_RGB32);
    QImage shot = pageView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The paper lies on the grey desk, 12 pixels in.
    QImage paper = shot.copy(12, 12, expected.width(), expected.height());
    int differing = 0;
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x)
            differing += qAbs(qGray(paper.pixel(x, y)) - qGray(expected.pixel(x, y))) > 8;
    // Pixels whose grey differs by more than 8 count as different, and fewer than one in a
    // thousand may differ.
    EXPECT_LT(differing, paper.width() * paper.height() / 1000);
}
