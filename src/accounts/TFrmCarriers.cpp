#include "accounts/TFrmCarriers.h"

#include "accounts/TFrmCarrierProps.h"
#include "core/CarrierOnTheFly.h"
#include "accounts/TFrmNewCarrier.h"
#include "core/AppState.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/Dialogs.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace accounts {

namespace {

const QString Busy = QStringLiteral("This carrier is being changed at another workstation.  Please try again later.");

} // namespace

TFrmCarriers::TFrmCarriers(QWidget *parent) : QWidget(parent)
{
    setProperty("helpContext", 1139);
    setObjectName(QStringLiteral("FrmCarriers"));
    setWindowTitle(QStringLiteral("Insurance Carriers"));
    setMinimumSize(365, 200);
    auto *find = new QLabel(QStringLiteral("Find:"), this);
    find->setGeometry(11, 12, 30, 21);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(46, 10, 250, 23);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->move(11, 42);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setWordWrap(true);
    DBGrid1->installEventFilter(this);
    const auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, 0, 75, 25);
        return b;
    };
    BtnNew = button("BtnNew", QStringLiteral("New..."), 11);
    BtnDelete = button("BtnDelete", QStringLiteral("Delete"), 91);
    BtnProperties = button("BtnProperties", QStringLiteral("Properties..."), 171);
    BtnClose = button("BtnClose", QStringLiteral("Close"), 0);
    Placement1 = new qmk::TQMKPlace(this);
    Placement1->setObjectName(QStringLiteral("Placement1"));

    mOpenFailed = !qmk::OpenDataTable(TblCarriers, QStringLiteral("Carriers.dbf"));
    qmk::appState().LetterTableOpenFailed = mOpenFailed;
    if (!mOpenFailed) {
        TblCarriers.setCurrentTag(QStringLiteral("NAME"));
        TblCarriers.first();
        mModel = new dbf::TableModel(&TblCarriers, this);
        const struct
        {
            const char *field;
            const char *caption;
            int chars;
        } columns[] = {{"NAME", "Insurance Carrier", 30}, {"PHONE", "Phone", 13}, {"FAX", "Fax", 13},
                       {"ADDRESS", "Address", 40},        {"MISC5", "Contact", 23}, {"CARRIER", "Unique Key", 30}};
        for (const auto &c : columns)
            mModel->addField(QLatin1String(c.field), QLatin1String(c.caption));
        DBGrid1->setModel(mModel);
        const int charWidth = DBGrid1->fontMetrics().averageCharWidth();
        for (int i = 0; i < int(std::size(columns)); ++i)
            DBGrid1->setColumnWidth(i, columns[i].chars * charWidth);
        gridToCursor();
        connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmCarriers::BtnPropertiesClick);
    }
    connect(Edit1, &QLineEdit::textChanged, this, &TFrmCarriers::Edit1Change);
    connect(BtnNew, &QPushButton::clicked, this, &TFrmCarriers::BtnNewClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmCarriers::BtnDeleteClick);
    connect(BtnProperties, &QPushButton::clicked, this, &TFrmCarriers::BtnPropertiesClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmCarriers::BtnCloseClick);
    UpdateButtons();
    resize(640, 360);
}

TFrmCarriers::~TFrmCarriers()
{
    if (!mOpenFailed)
        Placement1->SavePlacement();
}

void TFrmCarriers::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (mOpenFailed) {
        showMinimized();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    Edit1->setFocus();
    Placement1->setIniFileName(qmk::QmkPaths::iniFile());
    Placement1->setEntry(QStringLiteral("Carriers"));
    Placement1->RestorePlacement();
}

void TFrmCarriers::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int top = height() - 58;
    for (QPushButton *b : {BtnNew, BtnDelete, BtnProperties})
        b->move(b->x(), top);
    BtnClose->move(width() - 87, top);
    DBGrid1->resize(width() - 22, height() - 108);
}

bool TFrmCarriers::eventFilter(QObject *watched, QEvent *event)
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

void TFrmCarriers::UpdateButtons()
{
    const bool any = !mOpenFailed && !TblCarriers.isEmpty();
    BtnDelete->setEnabled(any);
    BtnProperties->setEnabled(any);
}

bool TFrmCarriers::cursorToGrid()
{
    if (!mModel || TblCarriers.isEmpty())
        return false;
    const QModelIndex current = DBGrid1->currentIndex();
    return mModel->moveCursorTo(current.isValid() ? current.row() : 0);
}

void TFrmCarriers::gridToCursor()
{
    if (!mModel)
        return;
    mModel->refresh();
    const int row = mModel->rowOfCursor();
    if (row >= 0)
        DBGrid1->selectRow(row);
}

void TFrmCarriers::Edit1Change(const QString &text)
{
    if (mOpenFailed || TblCarriers.state() != dbf::Table::State::Browse)
        return;
    TblCarriers.findNearest({text});
    if (TblCarriers.eof())
        TblCarriers.last();
    gridToCursor();
}

void TFrmCarriers::editCurrent()
{
    TFrmCarrierProps props(this);
    props.bind(TblCarriers);
    if (props.exec() == QDialog::Accepted) {
        props.store(TblCarriers);
        qmk::SharedTables::postAndFlush(TblCarriers);
    } else {
        TblCarriers.cancel();
    }
    gridToCursor();
    UpdateButtons();
}

void TFrmCarriers::BtnNewClick()
{
    if (mOpenFailed)
        return;
    QString entry;
    {
        TFrmNewCarrier dialog(TblCarriers, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        entry = dialog.Edit1->text();
    }
    // The key names the carrier in every account's policies, so it must be one no carrier has,
    // whether the name is taken as another carrier's name or as another carrier's key.
    const QString key = qmk::CarrierOnTheFly::NewCarrierKey(TblCarriers, entry, true);
    TblCarriers.append();
    TblCarriers.setText(QStringLiteral("CARRIER"), key);
    TblCarriers.setText(QStringLiteral("NAME"), entry);
    editCurrent();
}

void TFrmCarriers::BtnPropertiesClick()
{
    if (!cursorToGrid())
        return;
    try {
        TblCarriers.edit();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().information(e.isLockConflict() ? Busy : QString::fromUtf8(e.what()));
        return;
    }
    editCurrent();
}

void TFrmCarriers::BtnDeleteClick()
{
    if (!cursorToGrid())
        return;
    if (ui::dialogs().confirm(QStringLiteral("Do you want to delete ") + TblCarriers.text(QStringLiteral("NAME")) +
                              QStringLiteral("?")) != ui::Answer::Yes)
        return;
    try {
        TblCarriers.deleteRecord();
        TblCarriers.flush();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().information(e.isLockConflict() ? Busy : QString::fromUtf8(e.what()));
    }
    gridToCursor();
    UpdateButtons();
}

void TFrmCarriers::BtnCloseClick()
{
    close();
}

} // namespace accounts
