#pragma once

#include <QTextEdit>

namespace letters {

// The letter's text as one long page: paper width with the letter's margins around
// the text, as tall as the text. The page view scrolls and zooms it.
class EditorTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit EditorTextEdit(QWidget *parent = nullptr);

    // Paper width and margins in twips; the page keeps at least the paper's height.
    void setPage(int paperWidth, int paperHeight, int left, int right, int top, int bottom);
    int textLeft() const { return mLeft; }
    int textTop() const { return mTop; }
    int textWidth() const { return width() - mLeft - mRight; }

signals:
    void heightChanged();

private:
    void fitHeight();

    int mLeft = 0;
    int mRight = 0;
    int mTop = 0;
    int mBottom = 0;
    int mMinHeight = 0;
};

} // namespace letters
