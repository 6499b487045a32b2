#include "letters/EditorPageView.h"

#include "letters/EditorTextEdit.h"

#include <QScrollBar>
#include <QtMath>

namespace letters {

namespace {
constexpr int kDesk = 20; // grey border around the page, in page pixels at 100%
const QColor kDeskColour(0x80, 0x80, 0x80);
} // namespace

EditorPageView::EditorPageView(EditorTextEdit *page, QWidget *parent)
    : QScrollArea(parent)
    , mPage(page)
{
    setObjectName(QStringLiteral("PageView"));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, kDeskColour);
    viewport()->setPalette(grey);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);

    auto *desk = new QWidget;
    desk->setObjectName(QStringLiteral("PageDesk"));
    desk->setPalette(grey);
    desk->setBackgroundRole(QPalette::Window);
    desk->setAutoFillBackground(true);
    page->setParent(desk);
    setWidget(desk);
    connect(page, &EditorTextEdit::heightChanged, this, &EditorPageView::placePage);
    connect(page, &QTextEdit::cursorPositionChanged, this, &EditorPageView::showCursor);
    // Ctrl+End or End where the caret already stands moves nothing, yet the user asked to see it.
    connect(page, &EditorTextEdit::keyHandled, this, &EditorPageView::showCursor);
    placePage();
}

void EditorPageView::setZoom(int percent)
{
    mPage->setZoom(percent);
    placePage();
}

int EditorPageView::zoom() const
{
    return mPage->zoom();
}

int EditorPageView::pageLeftInViewport() const
{
    return mPage->mapTo(viewport(), QPoint(0, 0)).x();
}

QRect EditorPageView::rectOnScreen(const QRect &inText) const
{
    const QRect onPage = mPage->rectOnPage(inText).translated(mPage->viewport()->pos());
    return QRect(mPage->mapToGlobal(onPage.topLeft()), onPage.size());
}

void EditorPageView::showPageTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void EditorPageView::placePage()
{
    const int border = qCeil(kDesk * mPage->scale());
    widget()->resize(mPage->width() + 2 * border, mPage->height() + 2 * border);
    mPage->move(border, border);
    emit layoutChanged();
}

void EditorPageView::showCursor()
{
    // The page takes its new size first: a change of size over much text moves the caret
    // further than the page the view still knows reaches.
    mPage->fitHeight();
    const QRect caret = mPage->caretOnPage().translated(mPage->pos());
    ensureVisible(caret.center().x(), caret.center().y(), caret.width() / 2 + 20, caret.height() / 2 + 20);
}

void EditorPageView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    emit layoutChanged();
}

void EditorPageView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (dx)
        emit layoutChanged();
}

} // namespace letters
