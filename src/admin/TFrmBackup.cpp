/*
 * Backup and restore dialog with two tabs. A single process button acts on whichever tab is
 * current, and its caption follows the tab. Backup zips the data folder into a chosen file, with
 * an optional password, through BackupArchive. Restore unpacks a chosen archive into a chosen
 * folder through BackupRestore. While either runs, the controls are disabled and a TFrmBupStatus
 * window shows progress and elapsed time. The archive's progress callback returns false once
 * Cancel in that window or a force-close has set mAbort. execute() closes the shared tables before
 * the dialog runs and, when asked, reopens them afterwards.
 */
#include "admin/TFrmBackup.h"

#include "admin/TFrmBupStatus.h"
#include "core/AppState.h"
#include "core/BackupArchive.h"
#include "core/BackupRestore.h"
#include "core/Clock.h"
#include "core/ForceClose.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedButton.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

namespace {

// Builds a titled group box with a grid layout. A non-empty text takes row 0 across three columns,
// leaving the rows from 1 for the caller's fields.
QGroupBox *group(const QString &title, const QString &text, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QGridLayout(box);
    if (!text.isEmpty()) {
        auto *note = new QLabel(text, box);
        note->setWordWrap(true);
        layout->addWidget(note, 0, 0, 1, 3);
    }
    return box;
}

QLineEdit *edit(const char *name, QWidget *parent, bool password = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (password)
        e->setEchoMode(QLineEdit::Password); // a password is never shown on the screen
    return e;
}

} // namespace

TFrmBackup::TFrmBackup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBackup"));
    setWindowTitle(QStringLiteral("Backup/Restore"));
    // Title bar and close button only; the close button goes through reject(), which ignores it
    // while a job runs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    shtBackup = makeBackupPage();
    shtRestore = makeRestorePage();
    tabMain->addTab(shtBackup, QStringLiteral("Backup"));
    tabMain->addTab(shtRestore, QStringLiteral("Restore"));
    connect(tabMain, &QTabWidget::currentChanged, this, &TFrmBackup::tabMainChange);

    // The caption starts as Backup, and tabMainChange resets it whenever the tab changes.
    BtnProcess = ui::namedButton(QStringLiteral("Backup"), QStringLiteral("BtnProcess"), this, false);
    BtnProcess->setDefault(true);
    BtnCancel = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("BtnCancel"), this, false);
    connect(BtnProcess, &QPushButton::clicked, this, &TFrmBackup::BtnProcessClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmBackup::BtnCancelClick);

    // Ticks once a second while a job runs, to update the elapsed time in the status window.
    TimerStatus = new QTimer(this);
    TimerStatus->setObjectName(QStringLiteral("TimerStatus"));
    TimerStatus->setInterval(1000);
    connect(TimerStatus, &QTimer::timeout, this, &TFrmBackup::TimerStatusTimer);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabMain);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnProcess);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    // FormCreate: the restore browser starts in the data folder's Backup folder.
    QDir().mkpath(qmk::appState().DataFolder + QStringLiteral("Backup"));
}

TFrmBackup::~TFrmBackup() = default;

QWidget *TFrmBackup::makeBackupPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("shtBackup"));
    auto *layout = new QVBoxLayout(page);

    QGroupBox *where =
        group(QStringLiteral("Backup Location: "),
              QStringLiteral("Select the backup location. If backing up to removable media be sure the "
                             "media is ready before clicking the Backup button."),
              page);
    // The cast relies on group() having put a QGridLayout on the box.
    auto *g = static_cast<QGridLayout *>(where->layout());
    EdBackupFileName = edit("EdBackupFileName", where);
    EdBackupLocation = edit("EdBackupLocation", where);
    BtnBrowse = ui::namedButton(QStringLiteral("Browse Location..."), QStringLiteral("BtnBrowse"), where, false);
    // Rows start at 1 because row 0 holds the group's explanatory text.
    g->addWidget(new QLabel(QStringLiteral("Filename:"), where), 1, 0);
    g->addWidget(EdBackupFileName, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Location:"), where), 2, 0);
    g->addWidget(EdBackupLocation, 2, 1);
    g->addWidget(BtnBrowse, 2, 2);
    connect(BtnBrowse, &QPushButton::clicked, this, &TFrmBackup::BtnBrowseClick);

    QGroupBox *pw =
        group(QStringLiteral("Password: "),
              QStringLiteral("The password will be required for this backup to be restored.  Leave the "
                             "password blank if you desire no security on who can restore this file."),
              page);
    auto *pg = static_cast<QGridLayout *>(pw->layout());
    EdBackupPassword = edit("EdBackupPassword", pw, true);
    pg->addWidget(new QLabel(QStringLiteral("Password:"), pw), 1, 0);
    pg->addWidget(EdBackupPassword, 1, 1, 1, 2);

    layout->addWidget(where);
    layout->addWidget(pw);
    layout->addStretch();
    return page;
}

QWidget *TFrmBackup::makeRestorePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("shtRestore"));
    auto *layout = new QVBoxLayout(page);

    QGroupBox *which =
        group(QStringLiteral("Backup To Restore:  "),
              QStringLiteral("Select the backup to be restored.  If the backup is stored on removable "
                             "media be sure the media is ready before clicking the Restore button."),
              page);
    auto *g = static_cast<QGridLayout *>(which->layout());
    EdRestoreFileName = edit("EdRestoreFileName", which);
    BtnBrowseRestore =
        ui::namedButton(QStringLiteral("Browse..."), QStringLiteral("BtnBrowseRestore"), which, false);
    g->addWidget(new QLabel(QStringLiteral("Filename:"), which), 1, 0);
    g->addWidget(EdRestoreFileName, 1, 1);
    g->addWidget(BtnBrowseRestore, 1, 2);
    connect(BtnBrowseRestore, &QPushButton::clicked, this, &TFrmBackup::BtnBrowseRestoreClick);

    QGroupBox *pw = group(QStringLiteral("Password: "),
                          QStringLiteral("Enter the password required for restoring the selected backup."), page);
    auto *pg = static_cast<QGridLayout *>(pw->layout());
    EdRestorePassword = edit("EdRestorePassword", pw, true);
    pg->addWidget(new QLabel(QStringLiteral("Password:"), pw), 1, 0);
    pg->addWidget(EdRestorePassword, 1, 1, 1, 2);

    QGroupBox *into = group(QStringLiteral("Folder to Restore Into:"), QString(), page);
    auto *ig = static_cast<QGridLayout *>(into->layout());
    EdRestoreFolder = edit("EdRestoreFolder", into);
    mBrowseRestoreFolder = ui::namedButton(QStringLiteral("Browse..."), QStringLiteral("Button1"), into, false);
    // This group has no text, so its row 0 is empty and the fields sit in row 1.
    ig->addWidget(EdRestoreFolder, 1, 0, 1, 2);
    ig->addWidget(mBrowseRestoreFolder, 1, 2);
    connect(mBrowseRestoreFolder, &QPushButton::clicked, this, &TFrmBackup::Button1Click);

    layout->addWidget(which);
    layout->addWidget(pw);
    layout->addWidget(into);
    layout->addStretch();
    return page;
}

QString TFrmBackup::openDialogFilter()
{
    // The first filter is the one shown at first; the second lets any file be chosen.
    return QStringLiteral("Varnwick Backup File (*.zip);;All Files (*)");
}

void TFrmBackup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow runs only on the first show, so showing the dialog again does not reset what was
    // typed.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TFrmBackup::FormShow()
{
    EdBackupLocation->setText(qmk::BackupArchive::backupLocation());
    EdRestoreFolder->setText(qmk::appState().DataFolder);
    // The default file name is built from today's date.
    EdBackupFileName->setText(qmk::BackupArchive::defaultFileName(qmk::Clock::today()));
    // The backup password always starts empty, whatever was used last time.
    EdBackupPassword->clear();
    // Brings the process button's caption into line with the tab the dialog opens on.
    tabMainChange();
}

void TFrmBackup::tabMainChange()
{
    BtnProcess->setText(tabMain->currentWidget() == shtBackup ? QStringLiteral("Backup")
                                                              : QStringLiteral("Restore"));
}

QString TFrmBackup::absolute(const QString &path)
{
    // Relative paths typed in the boxes are resolved against the data folder, not the working
    // directory; an absolute path passes through unchanged.
    return QDir(qmk::appState().DataFolder).absoluteFilePath(path);
}

void TFrmBackup::BtnBrowseClick()
{
    const QString current = EdBackupLocation->text();
    // The folder browser starts at the typed location only when it names an existing folder;
    // otherwise it is given an empty start.
    const QString start = QFileInfo(absolute(current)).isDir() ? absolute(current) : QString();
    const QString chosen = ui::dialogs().folderName(QStringLiteral("Select Backup Location"), start);
    if (!chosen.isEmpty())
        EdBackupLocation->setText(chosen);
    // This runs whether or not a folder was chosen, so the location always ends with a separator
    // and a file name can be appended directly.
    EdBackupLocation->setText(qmk::QmkPaths::withTrailingSlash(EdBackupLocation->text()));
}

// Same browsing as for the backup location, for the folder that a restore goes into.
void TFrmBackup::Button1Click()
{
    const QString current = EdRestoreFolder->text();
    const QString start = QFileInfo(absolute(current)).isDir() ? absolute(current) : QString();
    const QString chosen = ui::dialogs().folderName(QStringLiteral("Select Backup Location"), start);
    if (!chosen.isEmpty())
        EdRestoreFolder->setText(chosen);
    EdRestoreFolder->setText(qmk::QmkPaths::withTrailingSlash(EdRestoreFolder->text()));
}

void TFrmBackup::BtnBrowseRestoreClick()
{
    const QString chosen =
        ui::dialogs().openFileName(QString(), qmk::BackupArchive::restoreBrowseFolder(), openDialogFilter());
    if (!chosen.isEmpty())
        EdRestoreFileName->setText(chosen);
}

void TFrmBackup::BtnProcessClick()
{
    // A click while a job is running does nothing.
    if (mBusy)
        return;
    if (tabMain->currentWidget() == shtBackup) {
        if (EdBackupFileName->text().isEmpty()) {
            ui::dialogs().warning(QStringLiteral("You must first define a filename for this backup."));
            EdBackupFileName->setFocus();
            return;
        }
        // The target is the location plus the file name, resolved against the data folder.
        const QString target =
            absolute(qmk::QmkPaths::withTrailingSlash(EdBackupLocation->text()) + EdBackupFileName->text());
        // Only Yes overwrites; No and Cancel both return to the file name box.
        if (QFileInfo::exists(target)
            && ui::dialogs().confirm(QStringLiteral("The selected backup file name already exists.  Overwrite?"),
                                     ui::Buttons::YesNoCancel)
                != ui::Answer::Yes) {
            EdBackupFileName->setFocus();
            return;
        }
        startStatus(false);
        const bool ok = ProcessBackup();
        endStatus();
        if (ok) {
            ui::dialogs().information(QStringLiteral("Backup Complete."));
            // The location is remembered only after a complete backup.
            qmk::BackupArchive::setLastBackupLocation(EdBackupLocation->text());
        }
        // A backup closes the dialog either way: Accepted on success, Rejected otherwise, after
        // any warning or error that ProcessBackup showed.
        finish(ok ? QDialog::Accepted : QDialog::Rejected);
        return;
    }

    if (EdRestoreFileName->text().isEmpty()) {
        ui::dialogs().warning(QStringLiteral("You must first select a backup file to be restored."));
        EdRestoreFileName->setFocus();
        return;
    }
    // The file must exist as a regular file once it is resolved against the data folder.
    if (!QFileInfo(absolute(EdRestoreFileName->text())).isFile()) {
        ui::dialogs().warning(QStringLiteral("Invalid backup file."));
        EdRestoreFileName->setFocus();
        return;
    }
    if (EdRestoreFolder->text().trimmed().isEmpty()) {
        ui::dialogs().warning(QStringLiteral("You must first select the folder to restore into."));
        EdRestoreFolder->setFocus();
        return;
    }
    startStatus(true);
    const bool ok = ProcessRestore();
    endStatus();
    if (ok) {
        ui::dialogs().information(QStringLiteral("Restore Complete."));
        // Groups the restored list does not name: where their tables went.
        if (!mRestoreNotice.isEmpty())
            ui::dialogs().information(mRestoreNotice);
        finish(QDialog::Accepted);
    } else if (mCloseWhenDone) {
        finish(QDialog::Rejected);
    }
}

bool TFrmBackup::ProcessBackup()
{
    mStatus->showReadingFiles();
    // Lets the status window paint its first message before makeBackup starts its work.
    QCoreApplication::processEvents();
    const QString target =
        absolute(qmk::QmkPaths::withTrailingSlash(EdBackupLocation->text()) + EdBackupFileName->text());
    const qmk::BackupArchive::Result r =
        qmk::BackupArchive::makeBackup(qmk::appState().DataFolder, target, EdBackupPassword->text(),
                                       [this](const archive::ZipProgress &p) { return progress(p); });
    if (mStatus)
        mStatus->showBackupCompleted();
    // The timer stops here as well as in endStatus, so the elapsed time stays fixed while any
    // message below is on the screen.
    TimerStatus->stop();
    switch (r.outcome) {
    case qmk::BackupArchive::Outcome::Complete: return true;
    case qmk::BackupArchive::Outcome::Incomplete:
        ui::dialogs().warning(QStringLiteral("Incomplete Backup.  Some Files could not be backed up."));
        return false;
    // An aborted backup returns false without a message; Incomplete and Failed each show one
    // before returning.
    case qmk::BackupArchive::Outcome::Aborted: return false;
    case qmk::BackupArchive::Outcome::Failed: ui::dialogs().error(r.message); return false;
    }
    // Reached only for an outcome value outside the four cases.
    return false;
}

bool TFrmBackup::ProcessRestore()
{
    // The restore gets a trimmed folder with a trailing separator, and both paths are resolved
    // against the data folder.
    const qmk::BackupRestore::Result r =
        qmk::BackupRestore::restore(absolute(EdRestoreFileName->text()), EdRestorePassword->text(),
                                    absolute(qmk::QmkPaths::withTrailingSlash(EdRestoreFolder->text().trimmed())),
                                    [this](const archive::ZipProgress &p) { return progress(p); });
    if (r.outcome == qmk::BackupRestore::Outcome::Failed)
        ui::dialogs().warning(r.message);
    // Taken from every result, not only a successful one. BtnProcessClick shows it only after a
    // completed restore.
    mRestoreNotice = r.notice;
    return r.outcome == qmk::BackupRestore::Outcome::Restored;
}

void TFrmBackup::startStatus(bool restore)
{
    // Cleared before each job, so an earlier Cancel does not stop the new one.
    mAbort = false;
    setProcessing(true);
    mStatus = new TFrmBupStatus(this);
    if (restore)
        mStatus->showRestore();
    // Cancel in the status window only sets the flag; the next progress callback then returns
    // false.
    connect(mStatus, &TFrmBupStatus::abortRequested, this, [this]() { mAbort = true; });
    mStatus->show();
    mStarted.start();
    mPacer.reset();
    TimerStatus->start();
}

void TFrmBackup::endStatus()
{
    TimerStatus->stop();
    if (mStatus) {
        mStatus->hide();
        // The window is hidden now and deleted once control returns to the event loop.
        mStatus->deleteLater();
    }
    mStatus = nullptr;
    setProcessing(false);
}

bool TFrmBackup::progress(const archive::ZipProgress &p)
{
    // The archive reports every block it writes or reads; the figures are shown and Cancel is
    // heard on the pacer's clock, so the work's time is not spent on the screen.
    if (mPacer.screenDue() || p.filesDone == p.filesTotal)
        xZipGlobalStatus(p);
    mPacer.runEvents();
    // False tells the archive to stop, once Cancel or a force-close has set mAbort.
    return !mAbort;
}

void TFrmBackup::xZipGlobalStatus(const archive::ZipProgress &p)
{
    if (mStatus)
        mStatus->showProgress(p);
}

void TFrmBackup::TimerStatusTimer()
{
    // mStarted is started in startStatus; its elapsed value goes to the status window.
    if (mStatus && mStarted.isValid())
        mStatus->showElapsed(mStarted.elapsed());
}

void TFrmBackup::setProcessing(bool busy)
{
    mBusy = busy;
    // The tabs and both buttons are disabled during a job, so only the status window's Cancel can
    // stop it.
    tabMain->setEnabled(!busy);
    BtnProcess->setEnabled(!busy);
    BtnCancel->setEnabled(!busy);
}

void TFrmBackup::finish(int result)
{
    // Reset on every close, so the flag does not carry over.
    mCloseWhenDone = false;
    done(result);
}

void TFrmBackup::BtnCancelClick()
{
    if (mBusy)
        return; // the status window's Cancel is the way to stop a running backup or restore
    finish(QDialog::Rejected);
}

// Escape and the title-bar close both arrive here. Routing them through BtnCancelClick keeps the
// dialog open while a job runs.
void TFrmBackup::reject()
{
    BtnCancelClick();
}

void TFrmBackup::WMForceClose()
{
    // During a job a force-close cannot end the dialog at once. It stops the archive and marks the
    // dialog to close when the job returns.
    if (mBusy) {
        mAbort = true;
        mCloseWhenDone = true;
        return;
    }
    finish(QDialog::Rejected);
}

bool TFrmBackup::event(QEvent *e)
{
    // A force-close request arrives as an event recognised by qmk::isForceClose and is consumed
    // here.
    if (qmk::isForceClose(e)) {
        WMForceClose();
        return true;
    }
    return QDialog::event(e);
}

int TFrmBackup::execute(QWidget *mainWindow, bool reopenTables)
{
    qmk::SharedTables &t = qmk::SharedTables::instance();
    // All nine shared tables are closed before the dialog runs. A failure to close is shown as a
    // warning, and the loop goes on to the rest.
    for (dbf::Table *table : {&t.TblDenialTypes, &t.TblUsers, &t.TblMenu, &t.TblLetters, &t.TblAccountGroups,
                              &t.TblCategory, &t.TblSubCategory, &t.TblCarriers, &t.TblAuditTrail}) {
        try {
            if (table->isOpen())
                table->close();
        } catch (const std::exception &e) {
            // The table is closed all the same; its last changes may not be on the disk yet,
            // which a backup taken now would miss.
            ui::dialogs().warning(QString::fromLocal8Bit(e.what()));
        }
    }
    int result = QDialog::Rejected;
    {
        // The dialog lives in this block, so it is destroyed before the tables are reopened.
        TFrmBackup dialog(mainWindow);
        // The dialog is recorded as the active dialog while it runs.
        qmk::appState().ActiveDialogHandle = &dialog;
        // An arrow cursor overrides any cursor the caller set, and it is removed once exec
        // returns.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        result = dialog.exec();
        QApplication::restoreOverrideCursor();
    }
    // Without reopenTables, the caller is left with all nine tables closed.
    if (!reopenTables)
        return result;
    // Each table with its file and the index tag it is set to. These are the same nine tables as
    // closed above, in a different order.
    const struct
    {
        dbf::Table *table;
        const char *file;
        const char *tag;
    } opens[] = {{&t.TblUsers, "Users.dbf", "EMPMSNUM"},
                 {&t.TblDenialTypes, "DenialTypes.dbf", "DENIALNO"},
                 {&t.TblMenu, "Menu.dbf", "KEY"},
                 {&t.TblLetters, "MasterLetters.dbf", "CATSUBLET"},
                 {&t.TblAccountGroups, "AccountGroups.dbf", "ACTGRPNAME"},
                 {&t.TblCategory, "Categories.dbf", "CATIDENT"},
                 {&t.TblSubCategory, "SubCategories.dbf", "CATSUBCAT"},
                 {&t.TblCarriers, "Carriers.dbf", "NAME"},
                 {&t.TblAuditTrail, "PatientTracking.dbf", "TRUSER"}};
    qmk::AppState &st = qmk::appState();
    for (const auto &o : opens) {
        // TableOpenFailed reflects the last table tried. On the first failure the loop stops,
        // leaving that table and every one after it closed.
        st.TableOpenFailed = !qmk::OpenDataTable(*o.table, QString::fromLatin1(o.file));
        if (st.TableOpenFailed)
            break;
        try {
            o.table->setCurrentTag(QString::fromLatin1(o.tag));
        } catch (const std::exception &) {
            // A table without that tag still serves in record order.
        }
    }
    // The dialog's result is returned whether or not reopening succeeded; that outcome is only in
    // TableOpenFailed.
    return result;
}

} // namespace admin
