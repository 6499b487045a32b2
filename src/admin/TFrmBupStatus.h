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

    // A restore, not a backup: the message and the title say so.
    void showRestore();
    // The backup reads the data folder before it writes the first file.
    void showReadingFiles();
    // The backup has ended (complete or not): the bar goes, the message says so.
    void showBackupCompleted();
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
    QLabel *LblMsg = nullptr;
    // The files done out of all the archive holds.
    QProgressBar *mFilesProgress = nullptr;
    // What is being done now.
    QLabel *LblCompany = nullptr;
    QLabel *LblFiles = nullptr;
    QLabel *LblBytes = nullptr;
    QLabel *LblElapsed = nullptr;
    QPushButton *BtnCancel = nullptr;
    bool mClosing = false;
};

} // namespace admin
