/*
 * Window that lists the shared audit-trail table in a read-only grid, ordered by the TRUSER tag. A
 * pop-up menu offers export, purge and settings, and Ctrl+Delete removes a single entry. The
 * constructor opens the table if needed and records failure in AppState::TableOpenFailed. When the
 * open fails no model is built, and every grid operation returns early on the null mModel.
 * Placement and column layout are restored on the first show and saved in the destructor, unless
 * TableOpenFailed is set at that moment. The model fetches rows in batches, so refresh, export and
 * purge each reread or fetch what they need.
 */
#include "admin/TFrmAuditTrail.h"

#include "admin/TFrmAuditTrailSettings.h"
#include "admin/TFrmDeleteAuditTrail.h"
#include "admin/TFrmExportGrid.h"
#include "core/AppState.h"
#include "core/AuditPurge.h"
#include "core/DateFormat.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgressPacer.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

namespace {

// The file name is passed to OpenDataTable both for the shared table and for the purge's separate
// cursor.
const QString kTrailFile = QStringLiteral("PatientTracking.dbf");

// The window works on the application-wide audit table, so its cursor position is shared with the
// rest of the program.
dbf::Table &trail()
{
    return qmk::SharedTables::instance().TblAuditTrail;
}

} // namespace

TFrmAuditTrail::TFrmAuditTrail(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmAuditTrail"));
    setWindowTitle(QStringLiteral("User Audit Trail Log"));
    setAttribute(Qt::WA_DeleteOnClose);

    qmk::AppState &st = qmk::appState();
    // An already open shared table is reused; otherwise it is opened here.
    bool ok = trail().isOpen() || qmk::OpenDataTable(trail(), kTrailFile);
    if (ok) {
        try {
            // A missing index tag is treated like a failed open: the error is shown and no model
            // is built.
            trail().setCurrentTag(QStringLiteral("TRUSER"));
        } catch (const dbf::DbfError &e) {
            ui::dialogs().error(QString::fromLocal8Bit(e.what()));
            ok = false;
        }
    }
    // This global flag is read again by the destructor to decide whether the layout is saved.
    st.TableOpenFailed = !ok;

    mGrid = new QTableView(this);
    mGrid->setObjectName(QStringLiteral("DBGrid1"));
    mGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    mGrid->setWordWrap(true);
    mGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    mGrid->horizontalHeader()->setSectionsMovable(true);
    mGrid->horizontalHeader()->setStretchLastSection(true);
    if (ok) {
        mModel = new dbf::TableModel(&trail(), this);
        mModel->addField(QStringLiteral("TRUSER"), QStringLiteral("User"));
        const int date = mModel->addField(QStringLiteral("TRDATE"), QStringLiteral("Date"));
        // The formatter receives the raw field value and shows dates through DateFormat, as the
        // rest of the program does.
        mModel->setFormatter(date, [](const QVariant &v) { return qmk::DateFormat::formatDate(v.toDate()); });
        mModel->addField(QStringLiteral("TRACCOUNT"), QStringLiteral("Account No."));
        mModel->addField(QStringLiteral("TRDESC"), QStringLiteral("Type"));
        mModel->addField(QStringLiteral("TRACTGROUP"), QStringLiteral("Account Group"));
        mModel->addField(QStringLiteral("TRDESCL"), QStringLiteral("Description"));
        mGrid->setModel(mModel);
    }

    mGridMenu = new QMenu(this);
    mGridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *exportAction = mGridMenu->addAction(QStringLiteral("Export Audit Trail..."));
    exportAction->setObjectName(QStringLiteral("ExportAuditTrail1"));
    mGridMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction *deleteAction = mGridMenu->addAction(QStringLiteral("Delete Audit Trail Records..."));
    deleteAction->setObjectName(QStringLiteral("DeleteAuditTrailRecords1"));
    QAction *settingsAction = mGridMenu->addAction(QStringLiteral("Audit Trail Settings..."));
    settingsAction->setObjectName(QStringLiteral("AuditTrailSettings1"));
    connect(exportAction, &QAction::triggered, this, &TFrmAuditTrail::ExportAuditTrail1Click);
    connect(deleteAction, &QAction::triggered, this, &TFrmAuditTrail::DeleteAuditTrailRecords1Click);
    connect(settingsAction, &QAction::triggered, this, &TFrmAuditTrail::AuditTrailSettings1Click);
    mGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport, not from the grid.
    connect(mGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { mGridMenu->popup(mGrid->viewport()->mapToGlobal(pos)); });

    auto *deleteEntry = new QAction(this);
    deleteEntry->setObjectName(QStringLiteral("DeleteEntry"));
    deleteEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut fires only while the grid or one of its children has focus.
    deleteEntry->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    mGrid->addAction(deleteEntry);
    connect(deleteEntry, &QAction::triggered, this, &TFrmAuditTrail::DeleteCurrentEntry);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mGrid);

    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::AuditTrailPlacement.keyName());
    resize(700, 400);
}

TFrmAuditTrail::~TFrmAuditTrail()
{
    // After a failed open nothing is written, so the placement and columns stored earlier are
    // kept.
    if (!qmk::appState().TableOpenFailed) {
        mPlacement->SavePlacement();
        saveColumns();
    }
}

void TFrmAuditTrail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Layout and data are loaded only on the first show; later shows keep whatever the user has
    // arranged since.
    if (mShownOnce)
        return;
    mShownOnce = true;
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    mPlacement->RestorePlacement();
    restoreColumns();
    refresh();
}

void TFrmAuditTrail::refresh()
{
    if (!mModel)
        return;
    mModel->refresh();
    // The first batch at once; the grid asks for more as it scrolls.
    if (mModel->rowCount() == 0 && mModel->canFetchMore())
        mModel->fetchMore();
    // Rows are sized to their wrapped text, since word wrap is on.
    mGrid->resizeRowsToContents();
}

void TFrmAuditTrail::saveColumns() const
{
    if (!mModel)
        return;
    QStringList widths;
    const QHeaderView *h = mGrid->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        // Each entry is logical:width in visual order, with width 0 meaning hidden. For example,
        // "2:80,0:120,1:0" puts column 2 first at 80 px, column 0 next at 120 px, and column 1
        // hidden.
        widths << QStringLiteral("%1:%2").arg(logical).arg(h->isSectionHidden(logical) ? 0
                                                                                       : h->sectionSize(logical));
    }
    try {
        ini::IniFile qmkIni(qmk::QmkPaths::iniFile());
        qmk::WorkstationSettings::AuditTrailGrid.write(qmkIni, widths.join(','));
    } catch (const std::exception &) {
        // The column layout is a convenience; a read-only settings file keeps the last one.
    }
}

void TFrmAuditTrail::restoreColumns()
{
    if (!mModel)
        return;
    const QString stored = qmk::WorkstationSettings::AuditTrailGrid.read(ini::IniFile(qmk::QmkPaths::iniFile()));
    QHeaderView *h = mGrid->horizontalHeader();
    int visual = 0;
    for (const QString &item : stored.split(',', Qt::SkipEmptyParts)) {
        bool okLogical = false;
        bool okWidth = false;
        const int logical = item.section(':', 0, 0).toInt(&okLogical);
        const int width = item.section(':', 1, 1).toInt(&okWidth);
        // Entries that do not parse, that name a column the model lacks, or that give a width
        // outside 0..5000 are skipped without using up a visual slot.
        if (!okLogical || !okWidth || logical < 0 || logical >= h->count() || width < 0 || width > 5000)
            continue;
        // Moving each listed column into the next visual slot rebuilds the saved order; columns
        // not listed end up after them.
        h->moveSection(h->visualIndex(logical), visual++);
        // Width 0 hides the column; a positive width shows it and also sets its size.
        h->setSectionHidden(logical, width == 0);
        if (width > 0)
            h->resizeSection(logical, width);
    }
}

// Only visible columns are taken, in the user's on-screen order, so the file matches what the grid
// shows.
QStringList TFrmAuditTrail::exportTitles() const
{
    QStringList titles;
    if (!mModel)
        return titles;
    const QHeaderView *h = mGrid->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            titles << mModel->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

QList<QStringList> TFrmAuditTrail::exportRows() const
{
    QList<QStringList> rows;
    if (!mModel)
        return rows;
    // Every remaining batch is fetched first, so the export covers all entries and not only those
    // scrolled into view.
    while (mModel->canFetchMore())
        mModel->fetchMore();
    const QHeaderView *h = mGrid->horizontalHeader();
    for (int r = 0; r < mModel->rowCount(); ++r) {
        QStringList values;
        for (int visual = 0; visual < h->count(); ++visual) {
            const int logical = h->logicalIndex(visual);
            if (!h->isSectionHidden(logical))
                values << mModel->data(mModel->index(r, logical)).toString();
        }
        rows << values;
    }
    return rows;
}

bool TFrmAuditTrail::exportTo(const QString &path, qmk::AuditExport::Format format, bool openAfter)
{
    QString error;
    {
        // The busy cursor ends with this block. An export error is shown while it is still up, but
        // it is gone before the file is opened.
        ui::BusyCursor busy;
        // Rereading first means entries added since the grid was filled are exported too.
        refresh();
        if (!qmk::AuditExport::write(path, format, exportTitles(), exportRows(), &error)) {
            ui::dialogs().error(QStringLiteral("The audit trail could not be exported: ") + error);
            return false;
        }
    }
    if (openAfter)
        ui::dialogs().openDocument(path);
    return true;
}

void TFrmAuditTrail::ExportAuditTrail1Click()
{
    TFrmExportGrid dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    exportTo(dialog.fileName(), dialog.format(), dialog.openAfterExport());
}

int TFrmAuditTrail::purge(bool all, const QDate &priorTo)
{
    // A cursor of its own, so that the grid's reads never move the rows being purged.
    dbf::Table cursor;
    // If the separate cursor cannot be opened, nothing is deleted and 0 is returned.
    if (!qmk::OpenDataTable(cursor, kTrailFile))
        return 0;
    int deleted = 0;
    ui::BusyCursor busy;
    // Grid painting is off during the purge; the failure path and the success path both turn it
    // back on and refresh.
    mGrid->setUpdatesEnabled(false);
    try {
        // The purge reports every row; the windows repaint on the pacer's clock.
        ui::ProgressPacer pacer;
        // The callback lets the pacer process events except user input, so windows repaint but
        // clicks and keys wait until the purge ends.
        deleted = qmk::AuditPurge::purge(cursor, all, priorTo,
                                         [&pacer] { pacer.runEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (const std::exception &e) {
        mGrid->setUpdatesEnabled(true);
        refresh();
        ui::dialogs().error(QString::fromLocal8Bit(e.what()));
        // After a throw, deleted is still 0, because it is only assigned when AuditPurge::purge
        // returns.
        return deleted;
    }
    // The private cursor is closed before the grid rereads the table.
    cursor.close();
    mGrid->setUpdatesEnabled(true);
    refresh();
    return deleted;
}

void TFrmAuditTrail::DeleteAuditTrailRecords1Click()
{
    TFrmDeleteAuditTrail dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    purge(dialog.deleteAll(), dialog.priorTo());
}

void TFrmAuditTrail::AuditTrailSettings1Click()
{
    TFrmAuditTrailSettings dialog(this);
    dialog.exec();
}

void TFrmAuditTrail::DeleteCurrentEntry()
{
    if (!mModel)
        return;
    const QModelIndex current = mGrid->currentIndex();
    if (!current.isValid())
        return;
    // Any answer other than OK leaves the entry in place.
    if (ui::dialogs().confirm(QStringLiteral("Delete record?"), ui::Buttons::OkCancel) != ui::Answer::Ok)
        return;
    try {
        // The model moves the shared table's cursor to the grid's current row, and deleteRecord
        // acts on that row. If the move fails, nothing is deleted.
        if (mModel->moveCursorTo(current.row()))
            trail().deleteRecord();
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromLocal8Bit(e.what()));
    }
    // The refresh runs even after an error, so the grid shows the table as it now stands.
    refresh();
}

} // namespace admin
