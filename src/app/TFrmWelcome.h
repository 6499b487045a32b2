#pragma once

#include <QWidget>

class QLabel;

// The first-run welcome window: learn about the program (opens the manual) or
// start using it now (opens the group "Working").
class TFrmWelcome : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmWelcome(QWidget *parent = nullptr);

    static QColor restingColour();
    static QColor highlightColour();

    // Where the window goes inside the main window's free client area.
    static QPoint centredPosition(const QSize &freeArea);

    QLabel *LblOpt1 = nullptr;
    QLabel *LblOpt2 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Circle1 = nullptr;
    QLabel *Circle2 = nullptr;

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

private:
    void paintRest();
    void setCircle(QLabel *circle, const QColor &colour);
};
