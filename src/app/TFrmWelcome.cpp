/*
 * Shows a fixed-size first-run panel with two numbered choices and a close link. All of them are
 * plain labels made clickable through this widget's event filter. Hovering a link or its circle
 * paints that pair in the highlight colour and everything else in the resting colour, and moving
 * over the bare background resets them all. Releases turn into the learnRequested and
 * startRequested signals or a close. Once the widget is shown inside an MDI frame it also filters
 * resize events of the area holding that frame, and it re-centres the frame each time the area
 * resizes, as long as the frame still stands where centring on the old size put it.
 */
#include "app/TFrmWelcome.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

namespace app {

QColor TFrmWelcome::restingColour()
{
    return QColor(139, 139, 177);
}
QColor TFrmWelcome::highlightColour()
{
    return QColor(11, 36, 116);
}

// Each axis is worked out on its own. For example, a 1000 by 300 area with a 466 by 396 frame
// gives (267, 0): the width leaves 534 to split, and the height does not fit.
QPoint TFrmWelcome::centredPosition(const QSize &freeArea, const QSize &frame)
{
    const int left = freeArea.width() <= frame.width() ? 0 : (freeArea.width() - frame.width()) / 2;
    const int top = freeArea.height() <= frame.height() ? 0 : (freeArea.height() - frame.height()) / 2;
    return {left, top};
}

TFrmWelcome::TFrmWelcome(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmWelcome"));
    setWindowTitle(QStringLiteral("Welcome to Quillmark"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The size is fixed because every label is placed by absolute coordinates rather than by a
    // layout.
    setFixedSize(458, 369);
    setMouseTracking(true);

    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setGeometry(35, 9, 390, 177);
    banner->setAlignment(Qt::AlignCenter);
    banner->setText(
        QStringLiteral("<div style='font-size:28pt;color:#0b2474'><b>Quillmark</b></div>"
                       "<div style='font-size:11pt;color:#555'>Denied claims, appealed and recovered</div>"));

    // Each circle is a 25 by 25 label; setCircle's 12 px border radius makes it round. The filter
    // watches it, and it tracks the mouse so that moves arrive without a button held.
    auto makeCircle = [this](const QString &name, const QString &digit, int x, int y) {
        auto *c = new QLabel(digit, this);
        c->setObjectName(name);
        c->setGeometry(x, y, 25, 25);
        c->setAlignment(Qt::AlignCenter);
        c->setCursor(Qt::PointingHandCursor);
        c->installEventFilter(this);
        c->setMouseTracking(true);
        return c;
    };
    // A link sizes itself to its underlined 12-point text, so its width, and with it the close
    // link's clamp below, depends on the font.
    auto makeLink = [this](const QString &name, const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->move(x, y);
        QFont f = l->font();
        f.setPointSize(12);
        f.setUnderline(true);
        l->setFont(f);
        l->adjustSize();
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        l->setMouseTracking(true);
        return l;
    };
    mLearnCircle = makeCircle(QStringLiteral("Shape1"), QStringLiteral("1"), 71, 244);
    mStartCircle = makeCircle(QStringLiteral("Shape2"), QStringLiteral("2"), 71, 280);
    mLearnLink = makeLink(QStringLiteral("LblOpt1"), QStringLiteral("Learn About Using Quillmark"), 110, 245);
    mStartLink = makeLink(QStringLiteral("LblOpt2"), QStringLiteral("Start Using Quillmark Now"), 110, 281);
    mCloseLink = makeLink(QStringLiteral("Label6"), QStringLiteral("Close This Window"), 315, 348);
    // The link keeps its place unless its font makes it run past the window's edge.
    mCloseLink->move(qMin(mCloseLink->x(), width() - mCloseLink->width() - 8),
                     qMin(mCloseLink->y(), height() - mCloseLink->height() - 2));
    // Everything starts at rest, which matches mHighlighted still being null.
    paintRest();
}

// The border is drawn in the fill colour, so the background colour alone shows the circle's state.
void TFrmWelcome::setCircle(QLabel *circle, const QColor &colour)
{
    circle->setStyleSheet(
        QStringLiteral(
            "QLabel{background:%1;color:white;border:1px solid %1;border-radius:12px;font-weight:bold;}")
            .arg(colour.name()));
}

// This resets all three links and both circles; highlight() calls it first and then repaints only
// the chosen pair.
void TFrmWelcome::paintRest()
{
    for (QLabel *l : {mLearnLink, mStartLink, mCloseLink})
        l->setStyleSheet(QStringLiteral("color:%1").arg(restingColour().name()));
    setCircle(mLearnCircle, restingColour());
    setCircle(mStartCircle, restingColour());
}

void TFrmWelcome::mouseMoveEvent(QMouseEvent *event)
{
    // Only the background puts the links back to rest: a move over a link or a digit reaches here
    // too when the label lets it through, and must leave its highlight.
    const QWidget *under = childAt(event->position().toPoint());
    // A null child means the mouse is over the bare window.
    if (!under
        || !(under == mLearnLink || under == mStartLink || under == mCloseLink || under == mLearnCircle
             || under == mStartCircle))
        highlight(nullptr);
    QWidget::mouseMoveEvent(event);
}

void TFrmWelcome::highlight(QLabel *link)
{
    // Skipping a repeat keeps the style sheets from being set again on every mouse move over the
    // same label.
    if (link == mHighlighted)
        return;
    mHighlighted = link;
    paintRest();
    const QString hi = QStringLiteral("color:%1").arg(highlightColour().name());
    if (link == mLearnLink) {
        mLearnLink->setStyleSheet(hi);
        setCircle(mLearnCircle, highlightColour());
    } else if (link == mStartLink) {
        mStartLink->setStyleSheet(hi);
        setCircle(mStartCircle, highlightColour());
    } else if (link == mCloseLink) {
        // The close link has no circle, so only its text changes colour.
        mCloseLink->setStyleSheet(hi);
    }
}

bool TFrmWelcome::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == mArea) {
        // Until the user moves it, the window stays in the middle of the work area as the main
        // window takes its size (maximised at the first start).
        auto *frame = parentWidget();
        const auto *resized = static_cast<QResizeEvent *>(event);
        // The check compares against the centred position for the old size. A frame the user has
        // dragged elsewhere no longer matches, so it stays where it was put.
        if (frame && frame->pos() == centredPosition(resized->oldSize(), frame->size()))
            frame->move(centredPosition(resized->size(), frame->size()));
        // The filter only watches the resize; the area still handles it as usual.
        return QWidget::eventFilter(watched, event);
    }
    // Enter and MouseMove both highlight, so a pair lights up when the mouse arrives and again if
    // the background handler reset it while the mouse is still over the label.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == mLearnLink || watched == mLearnCircle)
            highlight(mLearnLink);
        else if (watched == mStartLink || watched == mStartCircle)
            highlight(mStartLink);
        else if (watched == mCloseLink)
            highlight(mCloseLink);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == mLearnLink || watched == mLearnCircle)
            LblOpt1Click();
        else if (watched == mStartLink || watched == mStartCircle)
            LblOpt2Click();
        else if (watched == mCloseLink)
            Label6Click();
        // A release on a link or circle is consumed once its action has run, so the label does
        // nothing further with it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmWelcome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The work area is the parent of the frame the window lives in.
    QWidget *frame = parentWidget();
    QWidget *area = frame ? frame->parentWidget() : nullptr;
    // This is checked on every show. The filter moves only when the area differs from the one
    // watched before, and the QPointer drops an area that has been destroyed.
    if (area && area != mArea) {
        if (mArea)
            mArea->removeEventFilter(this);
        mArea = area;
        area->installEventFilter(this);
    }
}

void TFrmWelcome::LblOpt1Click()
{
    emit learnRequested();
}

void TFrmWelcome::LblOpt2Click()
{
    emit startRequested();
    // The signal is handled before close(), so the group the receiver opens is already added when
    // the welcome window closes.
    close();
}

void TFrmWelcome::Label6Click()
{
    close();
}

} // namespace app
