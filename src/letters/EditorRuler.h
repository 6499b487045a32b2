#pragma once

#include <QTextOption>
#include <QWidget>

class QTextEdit;

namespace letters {

// The ruler over the letter, in inches: numbers, eighth-inch lines, the paragraph's
// indents and its tab stops. A click on the ruler sets a left tab stop there, a
// double-click on a stop removes it (for the paragraphs of the selection).
class EditorRuler : public QWidget
{
    Q_OBJECT
public:
    explicit EditorRuler(QTextEdit *edit, QWidget *parent = nullptr);

    // Sets the scale (pixels an inch on screen) and the text's left edge in the widget.
    void setGeometryOfText(double pxPerInch, int textLeft, int textWidth);

    // Tab stops of the paragraphs at the cursor, in inches.
    QList<double> tabStopsInches() const;
    void addTabStop(double inches);
    void removeTabStop(double inches);

signals:
    void formatChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QSize sizeHint() const override;

private:
    double inchesAt(int x) const;
    void setTabs(const QList<QTextOption::Tab> &tabs);

    QTextEdit *mEdit;
    double mPxPerInch = 96.0;
    int mTextLeft = 0;
    int mTextWidth = 624;
};

} // namespace letters
