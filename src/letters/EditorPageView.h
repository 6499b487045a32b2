#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace letters {

class EditorTextEdit;

// Shows the letter's page on a grey desk, scaled by the zoom, so that text,
// pictures and margins all grow and shrink together.
class EditorPageView : public QGraphicsView
{
    Q_OBJECT
public:
    EditorPageView(EditorTextEdit *page, QWidget *parent = nullptr);

    void setZoom(int percent);
    int zoom() const { return mZoom; }
    // Where the page's left edge is in this view's viewport, in pixels.
    int pageLeftInViewport() const;
    // A rectangle of the text (in the text's viewport, as cursorRect() gives it) on the screen.
    QRect rectOnScreen(const QRect &inText) const;
    // Scrolls to the page's top left corner.
    void showPageTop();

signals:
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScene();
    void showCursor();

    EditorTextEdit *mPage;
    QGraphicsProxyWidget *mProxy = nullptr;
    int mZoom = 100;
};

} // namespace letters
