#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace app {

// The first-run welcome window: learn about the program (opens the manual) or
// start using it now (opens the group "Working").
class TFrmWelcome : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmWelcome(QWidget *parent = nullptr);

    static QColor restingColour();
    static QColor highlightColour();

    // Where the window goes inside the main window's free client area: the frame's size
    // (466 by 396 with its frame) is centred, or put at the edge when it does not fit.
    static QPoint centredPosition(const QSize &freeArea, const QSize &frame = QSize(466, 396));

signals:
    void learnRequested();
    void startRequested();

public slots:
    void LblOpt1Click();
    void LblOpt2Click();
    void Label6Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Puts one link (and its circle) in the highlight colour and the others at rest; nullptr
    // puts all at rest.
    void highlight(QLabel *link);
    void paintRest();
    void setCircle(QLabel *circle, const QColor &colour);

    // The two choices, each a link and its numbered circle, and the link that closes the window.
    QLabel *mLearnLink = nullptr;
    QLabel *mStartLink = nullptr;
    QLabel *mCloseLink = nullptr;
    QLabel *mLearnCircle = nullptr;
    QLabel *mStartCircle = nullptr;
    QLabel *mHighlighted = nullptr;
    QPointer<QWidget> mArea; // the work area the window is kept in the middle of
};

} // namespace app
