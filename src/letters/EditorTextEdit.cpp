#include "letters/EditorTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

namespace letters {

namespace {
constexpr double kTwipsPerPx = 15.0; // the text is laid out at 96 pixels an inch
}

EditorTextEdit::EditorTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("WPRichText1"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(true);
    setTabChangesFocus(false);
    auto hook = [this] {
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &EditorTextEdit::fitHeight, Qt::UniqueConnection);
        fitHeight();
    };
    hook();
    connect(this, &QTextEdit::textChanged, this, hook);
}

void EditorTextEdit::setPage(int paperWidth, int paperHeight, int left, int right, int top, int bottom)
{
    mLeft = qRound(left / kTwipsPerPx);
    mRight = qRound(right / kTwipsPerPx);
    mTop = qRound(top / kTwipsPerPx);
    mBottom = qRound(bottom / kTwipsPerPx);
    mMinHeight = qRound(paperHeight / kTwipsPerPx);
    setViewportMargins(mLeft, mTop, mRight, mBottom);
    setFixedWidth(qRound(paperWidth / kTwipsPerPx));
    fitHeight();
}

void EditorTextEdit::fitHeight()
{
    const int docHeight = qCeil(document()->documentLayout()->documentSize().height());
    const int wanted = qMax(mMinHeight, docHeight + mTop + mBottom);
    if (height() != wanted) {
        setFixedHeight(wanted);
        emit heightChanged();
    }
}

} // namespace letters
