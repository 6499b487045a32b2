#pragma once

#include <QScrollArea>

namespace letters {

class EditorTextEdit;

// Shows the letter's page on a grey desk, centred, with both scroll bars. The page draws
// itself at the zoom (text, pictures and margins grow and shrink together); the view keeps
// the caret in sight and tells the ruler when the page moves.
class EditorPageView : public QScrollArea
{
    Q_OBJECT
public:
    EditorPageView(EditorTextEdit *page, QWidget *parent = nullptr);

    void setZoom(int percent);
    int zoom() const;
    // Where the page's left edge is in this view's viewport, in pixels.
    int pageLeftInViewport() const;
    // A rectangle of the text (in the text's viewport, as cursorRect() gives it) on the screen.
    QRect rectOnScreen(const QRect &inText) const;
    // Scrolls to the page's top left corner.
    void showPageTop();
    // Scrolls as little as needed to show the caret, on the page as large as its text is now.
    void showCursor();
    // The page with the desk around it, as it stands in the view.
    QWidget *desk() const { return widget(); }

signals:
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void placePage();

    EditorTextEdit *mPage;
};

} // namespace letters
