#pragma once

#include "platform/archive/ZipProgress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace admin {

// "Backup Status": the progress of a running backup or restore, shown beside the backup dialog
// without blocking it. Its Cancel asks before it requests the abort (abortRequested); the window
// closes either way and the running operation decides what follows.
class TFrmBupStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBupStatus(QWidget *parent = nullptr);

    QLabel *LblMsg = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *LblCompany = nullptr;
    QLabel *LblFiles = nullptr;
    QLabel *LblBytes = nullptr;
    QLabel *LblElapsed = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Counts of files and bytes as the archive reports them.
    void showProgress(const archive::ZipProgress &progress);
    // "Elapsed time: hh:mm:ss".
    void showElapsed(qint64 milliseconds);

signals:
    void abortRequested();

public slots:
    void BtnCancelClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool mClosing = false;
};

} // namespace admin
