#include "letters/EditorTextEdit.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextLayout>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextFrame>
#include <QtMath>

namespace letters {

namespace {
constexpr double kTwipsPerPx = 15.0; // the text is laid out at 96 pixels an inch

// The page is as large as its text, so its own scroll bars never have anywhere to go: kept at
// nothing, the text's coordinates are the widget's (at 100%) and a click never lands off by an
// offset the user cannot see.
void keepAtNothing(QScrollBar *bar)
{
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int min, int max) {
        if (min != 0 || max != 0)
            bar->setRange(0, 0);
    });
}
} // namespace

EditorTextEdit::EditorTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("WPRichText1"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keepAtNothing(verticalScrollBar());
    keepAtNothing(horizontalScrollBar());
    setFrameShape(QFrame::NoFrame);
    // The text is as wide as the paper, whatever the page widget grows to.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setMouseTracking(true);

    const int flash = QApplication::cursorFlashTime();
    mBlink.setInterval(flash > 0 ? flash / 2 : 0);
    connect(&mBlink, &QTimer::timeout, this, &EditorTextEdit::blink);

    auto hook = [this] {
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &EditorTextEdit::fitHeight,
                Qt::UniqueConnection);
        // Whatever the layout redraws, it asks for in the text's coordinates; at another zoom those
        // are other pixels, so the page is repainted whole (only its visible part is drawn).
        connect(layout, &QAbstractTextDocumentLayout::update, this, &EditorTextEdit::repaintPage,
                Qt::UniqueConnection);
        // A text read anew comes with a fresh frame: it takes the page's margins again.
        applyMargins();
        fitHeight();
    };
    hook();
    connect(this, &QTextEdit::textChanged, this, hook);
    connect(this, &QTextEdit::cursorPositionChanged, this, &EditorTextEdit::showCaret);
    connect(this, &QTextEdit::selectionChanged, this, &EditorTextEdit::repaintPage);
}

void EditorTextEdit::setPage(int paperWidth, int paperHeight, int left, int right, int top, int bottom)
{
    mPaperWidth = qRound(paperWidth / kTwipsPerPx);
    mLeft = qRound(left / kTwipsPerPx);
    mRight = qRound(right / kTwipsPerPx);
    mTop = qRound(top / kTwipsPerPx);
    mBottom = qRound(bottom / kTwipsPerPx);
    mMinHeight = qRound(paperHeight / kTwipsPerPx);
    setLineWrapColumnOrWidth(mPaperWidth);
    applyMargins();
    fitHeight();
}

void EditorTextEdit::setZoom(int percent)
{
    mZoom = qBound(10, percent, 500);
    fitHeight();
    repaintPage();
}

QRect EditorTextEdit::rectOnPage(const QRect &inText) const
{
    const double s = scale();
    return QRectF(inText.x() * s, inText.y() * s, inText.width() * s, inText.height() * s).toAlignedRect();
}

QPoint EditorTextEdit::pointInText(const QPointF &onPage) const
{
    return (onPage / scale()).toPoint();
}

QRect EditorTextEdit::caretOnPage() const
{
    return rectOnPage(cursorRect());
}

void EditorTextEdit::applyMargins()
{
    QTextFrame *root = document()->rootFrame();
    QTextFrameFormat f = root->frameFormat();
    if (f.leftMargin() == mLeft && f.rightMargin() == mRight && f.topMargin() == mTop
        && f.bottomMargin() == mBottom && f.padding() == 0 && f.border() == 0)
        return;
    f.setLeftMargin(mLeft);
    f.setRightMargin(mRight);
    f.setTopMargin(mTop);
    f.setBottomMargin(mBottom);
    f.setPadding(0);
    f.setBorder(0);
    // The margins are the page's, not an edit of the letter: the letter is not changed by them.
    QTextDocument *doc = document();
    const bool modified = doc->isModified();
    {
        const QSignalBlocker block(doc);
        root->setFrameFormat(f);
    }
    doc->setModified(modified);
    repaintPage();
}

void EditorTextEdit::fitHeight()
{
    const QSizeF doc = document()->documentLayout()->documentSize();
    // A table wider than the paper widens the page rather than being cut at its edge.
    const int textWidth = qMax(mPaperWidth, qCeil(doc.width()));
    const int textHeight = qMax(mMinHeight, qCeil(doc.height()));
    const int wantedWidth = qCeil(textWidth * scale());
    const int wantedHeight = qCeil(textHeight * scale());
    if (width() != wantedWidth || height() != wantedHeight) {
        setFixedSize(wantedWidth, wantedHeight);
        emit heightChanged();
    }
}

void EditorTextEdit::repaintPage()
{
    viewport()->update();
}

void EditorTextEdit::showCaret()
{
    // The caret shows at once where it went, and blinks from there.
    mCaretOn = true;
    if (mBlink.interval() > 0 && hasFocus())
        mBlink.start();
    repaintPage();
}

void EditorTextEdit::blink()
{
    mCaretOn = !mCaretOn;
    viewport()->update(caretOnPage().adjusted(-2, -2, 2, 2));
}

void EditorTextEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const double s = scale();
    painter.scale(s, s);
    const QRectF clip(event->rect().x() / s - 1, event->rect().y() / s - 1, event->rect().width() / s + 2,
                      event->rect().height() / s + 2);
    painter.setClipRect(clip);

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = clip;
    const bool editable = textInteractionFlags() & Qt::TextEditable;
    if (mCaretOn && hasFocus() && editable && isEnabled())
        context.cursorPosition = textCursor().position();
    document()->documentLayout()->draw(&painter, context);

    // The selections go over the text rather than through the layout: with a selection in a block
    // the layout clips that block's text to the text column, so a table row that starts left of
    // the margin lost its text there, and a word marked there did not show.
    for (const QTextEdit::ExtraSelection &extra : extraSelections())
        paintSelection(painter, extra.cursor, extra.format);
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QTextCharFormat selected;
        selected.setBackground(palette().brush(group, QPalette::Highlight));
        selected.setForeground(palette().brush(group, QPalette::HighlightedText));
        paintSelection(painter, cursor, selected);
    }
}

void EditorTextEdit::paintSelection(QPainter &painter, const QTextCursor &selection, const QTextCharFormat &format)
{
    if (!selection.hasSelection())
        return;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    struct Piece
    {
        QTextLayout *text;
        QPointF origin; // where the block's lines are drawn from, in the text's coordinates
    };
    QList<Piece> pieces;
    QPainterPath area;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        QTextLayout *text = block.layout();
        if (!text || text->lineCount() == 0)
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft() - text->position();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int a = qMax(from, lineStart);
            const int b = qMin(to, lineEnd);
            if (a > b || (a == b && !(a == lineEnd && to > lineEnd)))
                continue;
            const double x1 = line.cursorToX(a - block.position());
            // A selection running on past the line's end shows a little of the line's end too.
            const double x2 =
                to > lineEnd ? line.cursorToX(b - block.position()) + 4 : line.cursorToX(b - block.position());
            area.addRect(QRectF(qMin(x1, x2), line.y(), qAbs(x2 - x1), line.height())
                             .translated(origin + text->position()));
        }
        pieces.append({text, origin});
    }
    if (area.isEmpty())
        return;
    painter.save();
    painter.setClipPath(area, Qt::IntersectClip);
    if (format.background().style() != Qt::NoBrush)
        painter.fillPath(area, format.background());
    const bool ownColour = format.hasProperty(QTextFormat::ForegroundBrush);
    for (const Piece &piece : pieces) {
        QList<QTextLayout::FormatRange> colour;
        if (ownColour) {
            // The selected text in the selection's colour, whatever colour it has of its own.
            QTextLayout::FormatRange all;
            all.start = 0;
            all.length = piece.text->text().size();
            all.format.setForeground(format.foreground());
            colour.append(all);
        }
        painter.setPen(palette().color(QPalette::Text));
        piece.text->draw(&painter, piece.origin, colour);
    }
    painter.restore();
}

void EditorTextEdit::forwardMouse(QMouseEvent *event, const std::function<void(QMouseEvent *)> &handler)
{
    // The text is laid out unzoomed: the event is given where it falls in the text.
    QMouseEvent inText(event->type(), event->position() / scale(), event->scenePosition(), event->globalPosition(),
                       event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    handler(&inText);
    event->setAccepted(inText.isAccepted());
}

void EditorTextEdit::mousePressEvent(QMouseEvent *event)
{
    forwardMouse(event, [this](QMouseEvent *e) { QTextEdit::mousePressEvent(e); });
}

void EditorTextEdit::mouseMoveEvent(QMouseEvent *event)
{
    forwardMouse(event, [this](QMouseEvent *e) { QTextEdit::mouseMoveEvent(e); });
}

void EditorTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    forwardMouse(event, [this](QMouseEvent *e) { QTextEdit::mouseReleaseEvent(e); });
}

void EditorTextEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    forwardMouse(event, [this](QMouseEvent *e) { QTextEdit::mouseDoubleClickEvent(e); });
}

void EditorTextEdit::wheelEvent(QWheelEvent *event)
{
    // The page has nowhere to scroll: the view around it does.
    event->ignore();
}

void EditorTextEdit::dragMoveEvent(QDragMoveEvent *event)
{
    QDragMoveEvent e(pointInText(event->position()), event->possibleActions(), event->mimeData(), event->buttons(),
                     event->modifiers());
    QTextEdit::dragMoveEvent(&e);
    event->setDropAction(e.dropAction());
    event->setAccepted(e.isAccepted());
    repaintPage();
}

void EditorTextEdit::dropEvent(QDropEvent *event)
{
    QDropEvent e(QPointF(pointInText(event->position())), event->possibleActions(), event->mimeData(),
                 event->buttons(), event->modifiers());
    QTextEdit::dropEvent(&e);
    event->setDropAction(e.dropAction());
    event->setAccepted(e.isAccepted());
}

void EditorTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool down = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
    const bool up =
        event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage);
    if (down || up) {
        pageUpDown(down, event->modifiers() & Qt::ShiftModifier);
        event->accept();
        showCaret();
        return;
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator) && (textInteractionFlags() & Qt::TextEditable)) {
        newParagraph();
        event->accept();
    } else {
        QTextEdit::keyPressEvent(event);
    }
    // A key that changed nothing the signals tell of (a refused key at the end) still shows the
    // caret steady, and in sight.
    showCaret();
    emit keyHandled();
}

void EditorTextEdit::newParagraph()
{
    // Qt's own Enter drops the format on an empty paragraph (and makes no new one); a letter's
    // blank line keeps the alignment, indents and character size of the paragraph it follows.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    QTextBlockFormat block = cursor.blockFormat();
    block.clearProperty(QTextFormat::PageBreakPolicy); // the break stays with the paragraph it opens
    QTextCharFormat chars = cursor.charFormat();
    // What is typed next is text: not a picture, and not part of a link it follows.
    for (int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                         int(QTextFormat::ImageHeight), int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref),
                         int(QTextFormat::AnchorName)})
        chars.clearProperty(property);
    cursor.insertBlock(block, chars);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void EditorTextEdit::pageUpDown(bool down, bool select)
{
    // The page is as tall as the letter: a page of the keyboard is as much of it as the view around
    // it shows, not the whole widget.
    int shown = visibleRegion().boundingRect().height();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *view = qobject_cast<QAbstractScrollArea *>(w)) {
            shown = view->viewport()->height();
            break;
        }
    const double distance = qMax(20, shown) / scale();
    QTextCursor cursor = textCursor();
    const QTextCursor::MoveMode mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const QTextCursor::MoveOperation step = down ? QTextCursor::Down : QTextCursor::Up;
    const double startY = cursorRect(cursor).top();
    while (qAbs(cursorRect(cursor).top() - startY) < distance) {
        if (!cursor.movePosition(step, mode))
            break;
    }
    setTextCursor(cursor);
}

void EditorTextEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    showCaret();
}

void EditorTextEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    mBlink.stop();
    repaintPage();
}

void EditorTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    QTextEdit::inputMethodEvent(event);
    repaintPage();
}

QVariant EditorTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QVariant value = QTextEdit::inputMethodQuery(query);
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: return QVariant(rectOnPage(value.toRect()));
    default: return value;
    }
}

} // namespace letters
