#pragma once

#include <QTextEdit>

namespace letters {

// The letter's text as one long page: paper width with the letter's margins around
// the text, as tall as the text. The page view scrolls and zooms it. The margins are
// the document's own frame margins, as the printout lays the text out, so that what
// stands in a margin (a table wider than the text) is shown as it is printed.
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

signals:
    void heightChanged();

private:
    void applyMargins();
    void fitHeight();

    int mPaperWidth = 0;
    int mLeft = 0;
    int mRight = 0;
    int mTop = 0;
    int mBottom = 0;
    int mMinHeight = 0;
};

} // namespace letters
