#pragma once

#include "core/AuditExport.h"

#include <QDate>
#include <QWidget>

class QMenu;
class QTableView;

namespace dbf {
class TableModel;
}

namespace qmk {
class TQMKPlace;
}

namespace admin {

// "User Audit Trail Log": every audit entry, by user number, with export, purge and
// the workstation's audit settings on its pop-up menu. One such window at most.
class TFrmAuditTrail : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmAuditTrail(QWidget *parent = nullptr);
    ~TFrmAuditTrail() override;

    // The grid's visible column titles and every entry's texts, in the grid's order.
    QStringList exportTitles() const;
    QList<QStringList> exportRows() const;
    // Writes the grid to the file and, when asked, opens it; false (after a message) on failure.
    bool exportTo(const QString &path, qmk::AuditExport::Format format, bool openAfter);
    // Deletes every entry, or those before the day; returns how many (the grid is read again).
    int purge(bool all, const QDate &priorTo);
    // Reads the entries again (new entries of this and other workstations).
    void refresh();
    dbf::TableModel *model() const { return mModel; }

public slots:
    void ExportAuditTrail1Click();
    void DeleteAuditTrailRecords1Click();
    void AuditTrailSettings1Click();
    // Ctrl+Delete on the grid.
    void DeleteCurrentEntry();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveColumns() const;
    void restoreColumns();

    // The audit entries.
    QTableView *mGrid = nullptr;
    // The grid's pop-up menu: export, purge and the audit settings.
    QMenu *mGridMenu = nullptr;
    qmk::TQMKPlace *mPlacement = nullptr;
    dbf::TableModel *mModel = nullptr;
    bool mShownOnce = false;
};

} // namespace admin
