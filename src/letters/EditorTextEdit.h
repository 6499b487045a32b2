#pragma once

#include <QTextEdit>
#include <QTimer>

#include <functional>

class QPainter;
class QTextCharFormat;
class QTextCursor;

namespace letters {

// The letter's text as one long page: paper width with the letter's margins around
// the text, as tall as the text, drawn at the editor's zoom. The page view around it
// scrolls. The margins are the document's own frame margins, as the printout lays the
// text out, so that what stands in a margin (a table wider than the text) is shown as
// it is printed.
//
// The page draws the text itself, scaled by the zoom, and hands the mouse and the input
// method the text's own coordinates: the text is laid out once, at 96 pixels an inch,
// whatever the zoom, so pictures, tables and margins grow and shrink together and a
// click lands on the letter it is over. Every change of the text, the caret or the
// selection repaints the page at once. The page never scrolls itself.
class EditorTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit EditorTextEdit(QWidget *parent = nullptr);

    // Paper width and margins in twips; the page keeps at least the paper's height.
    void setPage(int paperWidth, int paperHeight, int left, int right, int top, int bottom);
    int textLeft() const { return mLeft; }
    int textTop() const { return mTop; }
    int textWidth() const { return mPaperWidth - mLeft - mRight; }

    void setZoom(int percent);
    int zoom() const { return mZoom; }
    double scale() const { return mZoom / 100.0; }
    // A rectangle in the text's coordinates (as cursorRect() gives it) on this widget, zoomed.
    QRect rectOnPage(const QRect &inText) const;
    QPoint pointInText(const QPointF &onPage) const;
    // The caret's rectangle on this widget, zoomed.
    QRect caretOnPage() const;
    // Sizes the page to its text now, rather than when the layout next tells of it.
    void fitHeight();
    // Enter as a word processor has it: a new paragraph in the format of the one it splits.
    void newParagraph();

signals:
    // The page's size changed (the text grew or shrank, the paper or the zoom changed).
    void heightChanged();
    // A key was handled: the view shows the caret, also where the key did not move it.
    void keyHandled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void applyMargins();
    void repaintPage();
    void paintSelection(QPainter &painter, const QTextCursor &selection, const QTextCharFormat &format);
    void showCaret();
    void blink();
    void pageUpDown(bool down, bool select);
    void forwardMouse(QMouseEvent *event, const std::function<void(QMouseEvent *)> &handler);

    int mPaperWidth = 0;
    int mLeft = 0;
    int mRight = 0;
    int mTop = 0;
    int mBottom = 0;
    int mMinHeight = 0;
    int mZoom = 100;
    bool mCaretOn = true;
    QTimer mBlink;
};

} // namespace letters
