/*
 * Builds a non-modal progress window for a backup or restore and updates its labels as the caller
 * feeds it counts and elapsed time. The caller switches the wording with showRestore,
 * showReadingFiles and showBackupCompleted, and pushes figures through showProgress and
 * showElapsed. The Cancel button, Escape (through reject) and the close box all lead to
 * BtnCancelClick. It asks once for confirmation, emits abortRequested only on Ok, and hides the
 * window whatever the answer.
 */
#include "admin/TFrmBupStatus.h"

#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

TFrmBupStatus::TFrmBupStatus(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBupStatus"));
    setWindowTitle(QStringLiteral("Backup Status"));
    // Asks for a title bar that carries only the close box, with no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Non-modal, so the backup dialog beneath keeps taking input while this window is up.
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    LblMsg = new QLabel(QStringLiteral("Now backing up the files you selected."), this);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    mFilesProgress = new QProgressBar(this);
    mFilesProgress->setObjectName(QStringLiteral("ProgressBar1"));
    // A placeholder range; showProgress replaces the maximum with the archive's file count.
    mFilesProgress->setRange(0, 100);
    mFilesProgress->setValue(0);
    auto *processing = new QHBoxLayout;
    processing->addWidget(new QLabel(QStringLiteral("Processing:"), this));
    LblCompany = new QLabel(this);
    LblCompany->setObjectName(QStringLiteral("LblCompany"));
    processing->addWidget(LblCompany, 1);
    LblFiles = new QLabel(QStringLiteral("0 of 0 files backed up."), this);
    LblFiles->setObjectName(QStringLiteral("LblFiles"));
    LblBytes = new QLabel(QStringLiteral("0 of 0 kilobytes backed up."), this);
    LblBytes->setObjectName(QStringLiteral("LblBytes"));
    LblElapsed = new QLabel(QStringLiteral("Elapsed time: 0:00:00"), this);
    LblElapsed->setObjectName(QStringLiteral("LblElapsed"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmBupStatus::BtnCancelClick);

    layout->addWidget(LblMsg);
    layout->addWidget(mFilesProgress);
    layout->addLayout(processing);
    layout->addWidget(LblFiles);
    layout->addWidget(LblBytes);
    layout->addWidget(LblElapsed);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

void TFrmBupStatus::showRestore()
{
    LblMsg->setText(QStringLiteral("Restoring selected file"));
    setWindowTitle(QStringLiteral("Restore Status"));
}

void TFrmBupStatus::showReadingFiles()
{
    LblCompany->setText(QStringLiteral("Reading Files..."));
}

void TFrmBupStatus::showBackupCompleted()
{
    LblMsg->setText(QStringLiteral("Backup Completed"));
    LblCompany->setText(QStringLiteral("Backup Completed"));
    mFilesProgress->hide();
}

void TFrmBupStatus::showProgress(const archive::ZipProgress &p)
{
    // Until bytes are reported, the label keeps whatever was set before, such as "Reading
    // Files...".
    if (p.bytesDone > 0)
        LblCompany->setText(QStringLiteral("Processing Files..."));
    // With no files counted, a range of 0 to 0 would turn the bar into a busy indicator. qMax
    // keeps it at 0 to 1, and the value is clamped into that range: 7 done of 5 shows as 5.
    mFilesProgress->setMaximum(qMax(1, p.filesTotal));
    mFilesProgress->setValue(qMin(p.filesDone, qMax(1, p.filesTotal)));
    LblFiles->setText(QStringLiteral("%1 of %2 files processed.").arg(p.filesDone).arg(p.filesTotal));
    LblBytes->setText(QStringLiteral("%1 of %2 bytes processed.").arg(p.bytesDone).arg(p.bytesTotal));
}

void TFrmBupStatus::showElapsed(qint64 milliseconds)
{
    // Worked example: 3725000 ms gives 3725 s, which reads 01:02:05. The hours are not wrapped, so
    // they grow past 99.
    const qint64 seconds = milliseconds / 1000;
    LblElapsed->setText(QStringLiteral("Elapsed time: %1:%2:%3")
                            .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                            .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                            .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void TFrmBupStatus::BtnCancelClick()
{
    // Guards against a second click, or a close-box event, while the question is still open.
    // mClosing is never cleared, so each window asks at most once.
    if (mClosing)
        return;
    mClosing = true;
    // Any answer other than Ok leaves the operation running; only Ok signals the abort.
    if (ui::dialogs().message(ui::BoxKind::Warning,
                              QStringLiteral("Are you sure you want to abort the current process?"),
                              ui::Buttons::OkCancel)
        == ui::Answer::Ok)
        emit abortRequested();
    // Hides rather than closes, so closeEvent is not entered and the object stays alive for its
    // owner.
    hide();
}

void TFrmBupStatus::reject()
{
    // Escape takes the same confirming path instead of QDialog's plain hide.
    BtnCancelClick();
}

void TFrmBupStatus::closeEvent(QCloseEvent *event)
{
    // The close box asks like Cancel does; closing by the program itself just hides.
    if (!mClosing && event->spontaneous()) {
        // Keeps the window for now; BtnCancelClick hides it itself once the question is answered.
        event->ignore();
        BtnCancelClick();
        return;
    }
    // A close requested by the program, or one after the question has been asked, goes through
    // unchanged.
    QDialog::closeEvent(event);
}

} // namespace admin
