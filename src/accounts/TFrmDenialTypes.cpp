#include "accounts/TFrmDenialTypes.h"

#include "accounts/TFrmNewDenialType.h"
#include "core/AppState.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/Dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace accounts {

TFrmDenialTypes::TFrmDenialTypes(QWidget *parent) : QWidget(parent)
{
    setProperty("helpContext", 1139);
    setObjectName(QStringLiteral("FrmDenialTypes"));
    setWindowTitle(QStringLiteral("Denial Types"));
    setMinimumSize(365, 200);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->move(11, 42);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->installEventFilter(this);
    BtnProperties = new QPushButton(QStringLiteral("Properties..."), this);
    BtnProperties->setObjectName(QStringLiteral("BtnProperties"));
    BtnProperties->setGeometry(11, 0, 75, 25);
    BtnClose = new QPushButton(QStringLiteral("Close"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(0, 0, 75, 25);
    Placement1 = new qmk::TQMKPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));

    mOpenFailed = !qmk::OpenDataTable(TblDenialTypes, QStringLiteral("DenialTypes.dbf"));
    qmk::appState().LetterTableOpenFailed = mOpenFailed;
    if (!mOpenFailed) {
        TblDenialTypes.setCurrentTag(QStringLiteral("DENIALNO"));
        TblDenialTypes.first();
        mModel = new dbf::TableModel(&TblDenialTypes, this);
        mModel->addField(QStringLiteral("DENIALNO"), QStringLiteral("No."));
        mModel->addField(QStringLiteral("DENIALDESC"), QStringLiteral("Denial Type"));
        DBGrid1->setModel(mModel);
        while (mModel->canFetchMore())
            mModel->fetchMore();
        const int charWidth = DBGrid1->fontMetrics().averageCharWidth();
        DBGrid1->setColumnWidth(0, 10 * charWidth);
        DBGrid1->setColumnWidth(1, 47 * charWidth);
        DBGrid1->selectRow(0);
        connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmDenialTypes::BtnPropertiesClick);
    }
    connect(BtnProperties, &QPushButton::clicked, this, &TFrmDenialTypes::BtnPropertiesClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmDenialTypes::BtnCloseClick);
    resize(480, 360);
}

TFrmDenialTypes::~TFrmDenialTypes()
{
    if (!mOpenFailed)
        Placement1->SavePlacement();
}

void TFrmDenialTypes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (mOpenFailed) {
        showMinimized();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    Placement1->setIniFileName(qmk::QmkPaths::iniFile());
    Placement1->setEntry(QStringLiteral("DenialTypes"));
    Placement1->RestorePlacement();
}

void TFrmDenialTypes::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    BtnProperties->move(BtnProperties->x(), height() - 58);
    BtnClose->move(width() - 87, height() - 58);
    DBGrid1->resize(width() - 22, height() - 108);
}

bool TFrmDenialTypes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnPropertiesClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmDenialTypes::BtnPropertiesClick()
{
    // The list is delivered filled; with no row there is nothing to reword.
    if (!mModel || TblDenialTypes.isEmpty())
        return;
    const QModelIndex current = DBGrid1->currentIndex();
    if (!mModel->moveCursorTo(current.isValid() ? current.row() : 0))
        return;
    const int row = mModel->rowOfCursor();
    TFrmNewDenialType dialog(this);
    dialog.Edit1->setText(TblDenialTypes.text(QStringLiteral("DENIALDESC")));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        TblDenialTypes.edit();
        TblDenialTypes.setText(QStringLiteral("DENIALDESC"), dialog.Edit1->text());
        qmk::SharedTables::postAndFlush(TblDenialTypes);
    } catch (const dbf::DbfError &e) {
        TblDenialTypes.cancel();
        ui::dialogs().information(
            e.isLockConflict()
                ? QStringLiteral("This denial type is being changed at another workstation.  Please try again later.")
                : QString::fromUtf8(e.what()));
    }
    mModel->refresh();
    DBGrid1->selectRow(row);
}

void TFrmDenialTypes::BtnCloseClick()
{
    close();
}

} // namespace accounts
