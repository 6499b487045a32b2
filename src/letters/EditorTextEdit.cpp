#include "letters/EditorTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextFrame>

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
    // The text is as wide as the paper, whatever the page widget grows to.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setAcceptRichText(true);
    setTabChangesFocus(false);
    auto hook = [this] {
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &EditorTextEdit::fitHeight, Qt::UniqueConnection);
        // A text read anew comes with a fresh frame: it takes the page's margins again.
        applyMargins();
        fitHeight();
    };
    hook();
    connect(this, &QTextEdit::textChanged, this, hook);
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
    viewport()->update();
}

void EditorTextEdit::fitHeight()
{
    const QSizeF doc = document()->documentLayout()->documentSize();
    // A table wider than the paper widens the page rather than being cut at its edge.
    const int wantedWidth = qMax(mPaperWidth, qCeil(doc.width()));
    const int wantedHeight = qMax(mMinHeight, qCeil(doc.height()));
    if (width() != wantedWidth || height() != wantedHeight) {
        setFixedSize(wantedWidth, wantedHeight);
        emit heightChanged();
    }
}

} // namespace letters
