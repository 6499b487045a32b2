#include "letters/EditorPageView.h"

#include "letters/EditorTextEdit.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QScrollBar>

namespace letters {

namespace {
constexpr int kDesk = 20; // grey border around the page, in page pixels
}

EditorPageView::EditorPageView(EditorTextEdit *page, QWidget *parent)
    : QGraphicsView(parent)
    , mPage(page)
{
    setObjectName(QStringLiteral("PageView"));
    auto *scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(QColor(0x80, 0x80, 0x80));
    setScene(scene);
    mProxy = scene->addWidget(page);
    mProxy->setPos(kDesk, kDesk);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    connect(page, &EditorTextEdit::heightChanged, this, &EditorPageView::updateScene);
    connect(page, &QTextEdit::cursorPositionChanged, this, &EditorPageView::showCursor);
    updateScene();
}

void EditorPageView::setZoom(int percent)
{
    mZoom = qBound(10, percent, 500);
    setTransform(QTransform::fromScale(mZoom / 100.0, mZoom / 100.0));
    updateScene();
}

int EditorPageView::pageLeftInViewport() const
{
    return mapFromScene(mProxy->pos()).x();
}

QRect EditorPageView::rectOnScreen(const QRect &inText) const
{
    const QRect onPage = inText.translated(mPage->viewport()->pos());
    const QRect inViewport = mapFromScene(mProxy->mapRectToScene(QRectF(onPage))).boundingRect();
    return QRect(viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

void EditorPageView::showPageTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void EditorPageView::updateScene()
{
    // A page widget inside the scene gets no resize event of its own to pass on: the proxy
    // is given the page's size, or it would keep the size the page had when it was added.
    const QSizeF size(mPage->size());
    mProxy->setMinimumSize(size); // the limits it took from the page are those of its old size
    mProxy->setMaximumSize(size);
    mProxy->setGeometry(QRectF(QPointF(kDesk, kDesk), size));
    scene()->setSceneRect(0, 0, mPage->width() + 2 * kDesk, mPage->height() + 2 * kDesk);
    emit layoutChanged();
}

void EditorPageView::showCursor()
{
    const QRect r = mPage->cursorRect().translated(mPage->viewport()->pos());
    ensureVisible(mProxy->mapRectToScene(QRectF(r)), 20, 20);
}

void EditorPageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    emit layoutChanged();
}

void EditorPageView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    if (dx)
        emit layoutChanged();
}

} // namespace letters
