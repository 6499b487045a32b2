#pragma once

#include "platform/archive/ZipProgress.h"
#include "platform/ui/ProgressPacer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace admin {

class TFrmBupStatus;

// "Backup/Restore": writes the data folder's tables into a zip archive, or brings an archive back
// into a folder. The work runs on this thread while a TFrmBupStatus window shows its progress;
// pending events run between pieces, so the windows stay live and the abort is heard.
class TFrmBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBackup(QWidget *parent = nullptr);
    ~TFrmBackup() override;

    // The main window's Backup/Restore command after it has closed its child windows: closes the
    // main window's tables (the session table stays open), records the dialog as the active
    // dialog, shows it modally and, when reopenTables is set (the menu, not the exit), opens the
    // tables again; TableOpenFailed tells whether that worked. Returns the dialog's result.
    static int execute(QWidget *mainWindow, bool reopenTables);

    // The file dialog's filter for backup archives.
    static QString openDialogFilter();

    bool ProcessBackup();
    bool ProcessRestore();
    // True while an archive is being written or read.
    bool isProcessing() const { return mBusy; }

public slots:
    void FormShow();
    void tabMainChange();
    void BtnBrowseClick();
    void Button1Click();
    void BtnBrowseRestoreClick();
    void BtnProcessClick();
    void BtnCancelClick();
    void TimerStatusTimer();
    // The session is ending: as Cancel; a running backup or restore is aborted first.
    void WMForceClose();
    void xZipGlobalStatus(const archive::ZipProgress &progress);
    void reject() override;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QWidget *makeBackupPage();
    QWidget *makeRestorePage();
    // A field's folder or file as a path: relative entries are taken from the data folder.
    static QString absolute(const QString &path);
    void startStatus(bool restore);
    void endStatus();
    bool progress(const archive::ZipProgress &p);
    void setProcessing(bool busy);
    void finish(int result);

    QTabWidget *tabMain = nullptr;
    QWidget *shtBackup = nullptr;
    QWidget *shtRestore = nullptr;
    QLineEdit *EdBackupFileName = nullptr;
    QLineEdit *EdBackupLocation = nullptr;
    QLineEdit *EdBackupPassword = nullptr;
    QLineEdit *EdRestoreFileName = nullptr;
    QLineEdit *EdRestorePassword = nullptr;
    QLineEdit *EdRestoreFolder = nullptr;
    QPushButton *BtnBrowse = nullptr;
    QPushButton *BtnBrowseRestore = nullptr;
    // Chooses the folder a backup is restored into.
    QPushButton *mBrowseRestoreFolder = nullptr;
    QPushButton *BtnProcess = nullptr;
    QPushButton *BtnCancel = nullptr;
    // Shows the elapsed time once a second while a backup or restore runs.
    QTimer *TimerStatus = nullptr;

    QPointer<TFrmBupStatus> mStatus;
    QElapsedTimer mStarted;
    ui::ProgressPacer mPacer;
    bool mShown = false;
    bool mBusy = false;
    bool mAbort = false;
    bool mCloseWhenDone = false;
    QString mRestoreNotice; // what the last restore set aside, in the user's words
};

} // namespace admin
