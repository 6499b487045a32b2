#pragma once

#include "platform/reportkit/ReportRecording.h"

#include <QScrollArea>

#include <memory>

namespace reportkit {

// Shows a recording, or a report file, one page at a time with zoom. 100 %
// is the paper's real size on this screen; "fit width" and "whole page"
// follow the window as it is resized. Page numbers run from 1; a page number
// outside the report goes to the nearest page.
class ReportPreview : public QScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { Percent, FitWidth, WholePage };

    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setRecording(ReportRecording recording);
    // Reads a report file; on an error (ReportError) the preview keeps what it showed.
    void loadFile(const QString &path);
    void clear();
    const ReportRecording &recording() const { return *mRecording; }

    int pageCount() const;
    int currentPage() const { return pageCount() == 0 ? 0 : mPage + 1; }
    double zoomPercent() const { return mPercent; }
    ZoomMode zoomMode() const { return mMode; }
    double fitWidthPercent() const;
    double wholePagePercent() const;
    // Screen pixels per inch at the current zoom.
    double pixelsPerInch() const;

public slots:
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void goToPage(int page);
    void setZoomPercent(double percent);
    void zoomToFitWidth();
    void zoomToWholePage();
    void zoomIn();
    void zoomOut();
    void scrollToTop();
    void scrollToBottom();

signals:
    void pageChanged(int current, int count);
    void zoomChanged(double percent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyZoom(ZoomMode mode, double percent);
    void showPage(int index);
    double screenDpiX() const;
    double screenDpiY() const;
    QSizeF pageInches() const;

    std::unique_ptr<ReportRecording> mRecording;
    class PageView;
    PageView *mView = nullptr;
    int mPage = 0;
    ZoomMode mMode = ZoomMode::FitWidth;
    double mPercent = 100;
};

} // namespace reportkit
