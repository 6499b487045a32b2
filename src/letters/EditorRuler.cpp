/*
 * Draws an inch ruler over the text and edits the tab stops of the paragraphs at the text edit's
 * cursor. The owner sets the screen scale and the text column's place with setGeometryOfText(),
 * and clicks are turned into inches from that. Stops are stored in the block format in document
 * pixels, 96 an inch. The ruler repaints when the cursor moves and emits formatChanged() after
 * each change to the tabs.
 */
#include "letters/EditorRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

namespace letters {

namespace {
constexpr double kDocPxPerInch = 96.0; // block formats and tab positions are in these
}

EditorRuler::EditorRuler(QTextEdit *edit, QWidget *parent)
    : QWidget(parent)
    , mEdit(edit)
{
    setObjectName(QStringLiteral("Ruler"));
    connect(edit, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
}

QSize EditorRuler::sizeHint() const
{
    return {600, 22};
}

void EditorRuler::setGeometryOfText(double pxPerInch, int textLeft, int textWidth)
{
    mPxPerInch = pxPerInch;
    mTextLeft = textLeft;
    mTextWidth = textWidth;
    update();
}

double EditorRuler::inchesAt(int x) const
{
    // Stops snap to sixteenths of an inch.
    return std::round((x - mTextLeft) / mPxPerInch * 16.0) / 16.0;
}

QList<double> EditorRuler::tabStopsInches() const
{
    QList<double> result;
    for (const QTextOption::Tab &tab : mEdit->textCursor().blockFormat().tabPositions())
        result << tab.position / kDocPxPerInch;
    return result;
}

void EditorRuler::setTabs(const QList<QTextOption::Tab> &tabs)
{
    QTextCursor cursor = mEdit->textCursor();
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    // Merging through the cursor puts this list on every paragraph the selection touches, in place
    // of each paragraph's own stops.
    cursor.mergeBlockFormat(f);
    update();
    emit formatChanged();
}

void EditorRuler::addTabStop(double inches)
{
    // A click at or left of the text's edge sets no stop.
    if (inches <= 0)
        return;
    QList<QTextOption::Tab> tabs = mEdit->textCursor().blockFormat().tabPositions();
    const double px = inches * kDocPxPerInch;
    for (const auto &t : tabs) {
        // A stop within half a pixel counts as the same stop, so a click on an existing stop adds
        // nothing. The list is kept sorted by position.
        if (std::abs(t.position - px) < 0.5)
            return;
    }
    tabs.append(QTextOption::Tab(px, QTextOption::LeftTab));
    std::sort(tabs.begin(), tabs.end(), [](const auto &a, const auto &b) { return a.position < b.position; });
    setTabs(tabs);
}

void EditorRuler::removeTabStop(double inches)
{
    QList<QTextOption::Tab> tabs = mEdit->textCursor().blockFormat().tabPositions();
    const double px = inches * kDocPxPerInch;
    const auto before = tabs.size();
    // Every stop within a sixteenth of an inch (6 document pixels) of the point goes. The format
    // is touched only if at least one stop went.
    tabs.removeIf([&](const QTextOption::Tab &t) { return std::abs(t.position - px) < kDocPxPerInch / 16.0; });
    if (tabs.size() != before)
        setTabs(tabs);
}

void EditorRuler::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        addTabStop(inchesAt(qRound(event->position().x())));
}

void EditorRuler::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press of a double-click may already have added a stop at the same snapped place.
    // This removes that stop together with any other within a sixteenth.
    removeTabStop(inchesAt(qRound(event->position().x())));
}

void EditorRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.fillRect(QRect(mTextLeft, 2, mTextWidth, height() - 4), palette().base());
    p.setPen(palette().text().color());
    QFont f = font();
    f.setPointSizeF(7);
    p.setFont(f);
    // One step each eighth of an inch across the text. 624 pixels at 96 an inch are 6.5 in, or 52
    // eighths, so steps is 53.
    const int steps = int(mTextWidth / mPxPerInch * 8) + 1;
    for (int i = 0; i <= steps; ++i) {
        const int x = mTextLeft + qRound(i * mPxPerInch / 8.0);
        if (i % 8 == 0) {
            if (i > 0)
                p.drawText(QRect(x - 10, 2, 20, 12), Qt::AlignCenter, QString::number(i / 8));
        } else {
            const int h = i % 4 == 0 ? 6 : (i % 2 == 0 ? 4 : 2);
            p.drawLine(x, height() - 3 - h, x, height() - 3);
        }
    }
    const QTextBlockFormat bf = mEdit->textCursor().blockFormat();
    // Formats are in document pixels. At 192 screen pixels an inch the scale is 2, so a 48 px
    // indent sits 96 px right of the text edge.
    const double scale = mPxPerInch / kDocPxPerInch;
    // Indents: the first line's marker above the others'.
    const int left = mTextLeft + qRound(bf.leftMargin() * scale);
    const int first = mTextLeft + qRound((bf.leftMargin() + bf.textIndent()) * scale);
    const int right = mTextLeft + mTextWidth - qRound(bf.rightMargin() * scale);
    p.setBrush(Qt::gray);
    p.drawPolygon(QPolygon({QPoint(first - 4, 0), QPoint(first + 4, 0), QPoint(first, 5)}));
    p.drawPolygon(QPolygon({QPoint(left - 4, height()), QPoint(left + 4, height()), QPoint(left, height() - 5)}));
    p.drawPolygon(
        QPolygon({QPoint(right - 4, height()), QPoint(right + 4, height()), QPoint(right, height() - 5)}));
    p.setPen(QPen(palette().text().color(), 2));
    for (const QTextOption::Tab &tab : bf.tabPositions()) {
        const int x = mTextLeft + qRound(tab.position * scale);
        p.drawLine(x, height() - 9, x, height() - 2);
        p.drawLine(x, height() - 2, x + 5, height() - 2);
    }
}

} // namespace letters
