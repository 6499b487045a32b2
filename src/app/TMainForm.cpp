#include "app/TMainForm.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("Quillmark");
    mMdi = new QMdiArea(this);
    mMdi->setObjectName("MdiArea");
    setCentralWidget(mMdi);

    QMenu *file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    QAction *exit = file->addAction("E&xit", this, &QWidget::close);
    exit->setObjectName("Exit1");

    statusBar()->setObjectName("StatusBar");
    resize(1024, 720);
}
