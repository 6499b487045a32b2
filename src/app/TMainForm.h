#pragma once

#include <QMainWindow>

class QMdiArea;

// The program's main window: menus, toolbar, group tree, status bar and the MDI
// area every other window opens in.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return mMdi; }

private:
    QMdiArea *mMdi = nullptr;
};
