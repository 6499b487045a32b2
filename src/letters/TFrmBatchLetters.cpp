#include "letters/TFrmBatchLetters.h"

#include "core/AppState.h"
#include "core/DialogRunner.h"
#include "core/Clock.h"
#include "core/EditorGateway.h"
#include "core/ForceClose.h"
#include "core/TFrmStatus.h"
#include "core/TextRoutines.h"
#include "letters/TFrmBatchPreview.h"
#include "letters/TFrmSelectLetter.h"
#include "letters/TFrmSelectPatients.h"
#include "platform/reportkit/PrinterFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace letters {

namespace {

QLabel *stepDigit(int n, QWidget *parent)
{
    auto *digit = new QLabel(QString::number(n), parent);
    digit->setObjectName(QStringLiteral("LblStep%1").arg(n));
    QFont font = digit->font();
    font.setPointSize(28);
    font.setBold(true);
    digit->setFont(font);
    digit->setAlignment(Qt::AlignCenter);
    digit->setMinimumWidth(40);
    return digit;
}

QLabel *stepHeading(const QString &text, QWidget *parent)
{
    // "&&" in the stored captions shows one ampersand.
    auto *heading = new QLabel(QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")), parent);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent, bool enabled)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setEnabled(enabled);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmBatchLetters::TFrmBatchLetters(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBatchLetters"));
    setWindowTitle(QStringLiteral("Process Batch Letters"));

    BtnSelectLetter = button(QStringLiteral("BtnSelectLetter"), QStringLiteral("Select Letter..."), this, true);
    BtnEditLetter = button(QStringLiteral("BtnEditLetter"), QStringLiteral("Edit Letter..."), this, false);
    BtnSelectPatients =
        button(QStringLiteral("BtnSelectPatients"), QStringLiteral("Select Patients..."), this, false);
    BtnGenerate = button(QStringLiteral("BtnGenerate"), QStringLiteral("Generate Letters"), this, false);
    BtnPrint = button(QStringLiteral("BtnPrint"), QStringLiteral("Print Letters..."), this, false);
    BtnFinalize = button(QStringLiteral("BtnFinalize"), QStringLiteral("Finalize Batch"), this, false);
    BtnCancel = button(QStringLiteral("BtnCancel"), QStringLiteral("Cancel"), this, true);
    LblLetterName = new QLabel(QStringLiteral("No Letter Selected"), this);
    LblLetterName->setObjectName(QStringLiteral("LblLetterName"));
    LblPatientsSelected = new QLabel(QStringLiteral("0 Existing Patients Selected, 0 New Patients"), this);
    LblPatientsSelected->setObjectName(QStringLiteral("LblPatientsSelected"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    const auto addStep = [&](int n, const QString &heading, QWidget *detail, QList<QPushButton *> buttons) {
        const int row = (n - 1) * 2;
        grid->addWidget(stepDigit(n, this), row, 0, 2, 1);
        grid->addWidget(stepHeading(heading, this), row, 1);
        auto *line = new QHBoxLayout;
        for (QPushButton *b : buttons)
            line->addWidget(b);
        if (detail)
            line->addWidget(detail, 1);
        else
            line->addStretch(1);
        grid->addLayout(line, row + 1, 1);
    };
    addStep(1, QStringLiteral("Step 1: Select letter"), LblLetterName, {BtnSelectLetter, BtnEditLetter});
    addStep(2, QStringLiteral("Step 2: Select patients"), LblPatientsSelected, {BtnSelectPatients});
    addStep(3, QStringLiteral("Step 3: Generate && Print Letters"), nullptr, {BtnGenerate, BtnPrint});
    addStep(4, QStringLiteral("Step 4: Finalize"), nullptr, {BtnFinalize});

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(bottom);
    resize(460, 380);

    connect(BtnSelectLetter, &QPushButton::clicked, this, &TFrmBatchLetters::BtnSelectLetterClick);
    connect(BtnEditLetter, &QPushButton::clicked, this, &TFrmBatchLetters::BtnEditLetterClick);
    connect(BtnSelectPatients, &QPushButton::clicked, this, &TFrmBatchLetters::BtnSelectPatientsClick);
    connect(BtnGenerate, &QPushButton::clicked, this, &TFrmBatchLetters::BtnGenerateClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmBatchLetters::BtnPrintClick);
    connect(BtnFinalize, &QPushButton::clicked, this, &TFrmBatchLetters::BtnFinalizeClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmBatchLetters::reject);

    // A finalize that stopped part-way, this user's or one on the group, is finished before
    // anything else, or set aside at the user's word; opening the window normally would replace
    // this user's work tables.
    const BatchLetters::StoppedFinalize stopped = mBatch.stoppedFinalize();
    if (stopped.found) {
        if (ui::dialogs().confirm(BatchLetters::stoppedFinalizeQuestion(stopped)) == ui::Answer::Yes) {
            BtnSelectLetter->setEnabled(false);
            if (mBatch.resumeStoppedFinalize(stopped)) {
                LblLetterName->setText(mBatch.LetterName);
                LblPatientsSelected->setText(
                    QStringLiteral("%1 of %2 letters filed").arg(stopped.filed).arg(stopped.total));
                showWhole();
                BtnFinalize->setEnabled(true);
                mFinishOnShow = true;
            }
            return;
        }
        // Not finished now: the patients it left half done are settled, so that this batch
        // shows them as they are, and the user hears of every new patient it leaves behind.
        const BatchLetters::Declined declined = mBatch.settleStoppedFinalize(stopped);
        QStringList said;
        if (!declined.kept.isEmpty())
            said << QStringLiteral("These new patients were added to the %1 account group without their letters; "
                                   "they stay selected for the next batch:\n%2")
                        .arg(stopped.group, accountList(declined.kept));
        if (!declined.notAdded.isEmpty())
            said << QStringLiteral("These new patients were not added to the %1 account group; enter them again "
                                   "in Select Patients to send them a letter:\n%2")
                        .arg(stopped.group, accountList(declined.notAdded));
        if (!said.isEmpty())
            ui::dialogs().information(said.join(QStringLiteral("\n\n")));
    }
    if (mBatch.BatchGroup.isEmpty()) {
        ui::dialogs().information(noGroupMessage());
        BtnSelectLetter->setEnabled(false);
        mNoGroup = true;
        return;
    }
    // Without its work tables the batch has nowhere to keep the letter or the patients: the
    // window stays open to be cancelled after the open-failure message.
    if (!mBatch.open())
        BtnSelectLetter->setEnabled(false);
}

void TFrmBatchLetters::showWhole()
{
    // A longer letter name or patient count widens the window rather than being cut.
    layout()->activate();
    const int wanted = sizeHint().width();
    if (wanted > width())
        resize(wanted, height());
}

QString TFrmBatchLetters::noGroupMessage()
{
    return QStringLiteral("No account group is open.  Please open the account group whose patients are to "
                          "receive the batch letters, then choose Process Batch Letters again.");
}

void TFrmBatchLetters::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (mFinishOnShow) {
        mFinishOnShow = false;
        QTimer::singleShot(0, this, [this] {
            if (BtnFinalize->isEnabled() && !mForceClosed)
                BtnFinalizeClick();
        });
    }
}

TFrmBatchLetters::~TFrmBatchLetters()
{
    FormClose();
}

int TFrmBatchLetters::execute(QWidget *parent)
{
    TFrmBatchLetters dialog(parent);
    return qmk::DialogRunner::exec(dialog);
}

int TFrmBatchLetters::exec()
{
    if (mNoGroup)
        return QDialog::Rejected;
    return QDialog::exec();
}

void TFrmBatchLetters::DisablePrintFinalize()
{
    BtnPrint->setEnabled(false);
    BtnFinalize->setEnabled(false);
}

bool TFrmBatchLetters::keepResponsive()
{
    // Repaints and the session's end get through, on the pacer's clock so that a letter costs
    // what it costs without the window; clicks wait, so no second step can start in the middle
    // of this one.
    mPacer.runEvents(QEventLoop::ExcludeUserInputEvents);
    return !mForceClosed;
}

void TFrmBatchLetters::showProgress(qmk::TFrmStatus &status, int position, int maximum)
{
    // The bar moves on the pacer's clock, and at the end: a progress bar repaints itself at once
    // whenever its figure changes, which for every letter would cost more than the letter.
    if (!mPacer.screenDue() && position < maximum)
        return;
    status.setMaximum(maximum);
    status.setPosition(position);
}

void TFrmBatchLetters::BtnSelectLetterClick()
{
    TFrmSelectLetter dialog(this);
    dialog.setWindowTitle(QStringLiteral("Select Letter"));
    dialog.hideSinglePatientHelp();
    if (dialog.exec() != QDialog::Accepted || mForceClosed)
        return;
    const qmk::LetterChoice choice = dialog.choice();
    if (!choice.accepted)
        return;
    mBatch.BatchLetterDesc = choice.description;
    BtnEditLetter->setEnabled(true);
    BtnSelectPatients->setEnabled(true);
    DisablePrintFinalize();
    mBatch.LetterName = choice.blank ? QStringLiteral("Blank Letter") : choice.letterName;
    LblLetterName->setText(mBatch.LetterName);
    showWhole();
    // The policy chosen for the letter is the one its policy keywords show.
    mBatch.LetterPolicy = choice.primaryPolicy ? 1 : 2;
    try {
        // A blank letter starts the batch from an empty page.
        mBatch.setTemplate(choice.blank ? QByteArray() : choice.letter);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

void TFrmBatchLetters::BtnEditLetterClick()
{
    {
        ui::BusyCursor busy;
        try {
            mBatch.templateText(); // stands the letter table on the template row
            qmk::EditorRequest request;
            request.mode = qmk::EditorMode::BatchTemplate;
            request.table = &mBatch.TblLetter;
            request.field = QStringLiteral("STATNOTE");
            request.caption = QStringLiteral("Batch Letter: ") + LblLetterName->text();
            request.putInEdit = true;
            request.parent = this;
            qmk::EditorGateway::open(request);
        } catch (const std::exception &e) {
            ui::dialogs().error(QString::fromUtf8(e.what()));
        }
        if (mBatch.TblLetter.isOpen() && mBatch.TblLetter.state() != dbf::Table::State::Browse)
            mBatch.TblLetter.cancel();
    }
    DisablePrintFinalize();
}

void TFrmBatchLetters::BtnSelectPatientsClick()
{
    TFrmSelectPatients dialog(mBatch, this);
    if (dialog.exec() != QDialog::Accepted || mForceClosed)
        return;
    LblPatientsSelected->setText(qmk::LongToText(dialog.Tag) + QStringLiteral(" Existing Patients Selected, ")
                                 + qmk::IntToText(mBatch.newPatientCount()) + QStringLiteral(" New Patients"));
    showWhole();
    BtnGenerate->setEnabled(true);
    DisablePrintFinalize();
}

BatchLetters::GenerateResult TFrmBatchLetters::runGenerate()
{
    BatchLetters::GenerateResult result = BatchLetters::GenerateResult::Stopped;
    {
        ui::BusyCursor busy;
        qmk::TFrmStatus status(this);
        status.setObjectName(QStringLiteral("FrmStatus"));
        status.setStatus(QStringLiteral("Generating Batch Letters"));
        status.setMaximum(5);
        status.setPosition(0);
        status.show();
        mPacer.reset();
        keepResponsive();
        try {
            result = mBatch.generate([&](int position, int maximum) {
                showProgress(status, position, maximum);
                return keepResponsive();
            });
        } catch (const std::exception &e) {
            result = BatchLetters::GenerateResult::Stopped;
            status.hide();
            ui::dialogs().error(QString::fromUtf8(e.what()));
        }
        status.hide();
    }
    return result;
}

void TFrmBatchLetters::BtnGenerateClick()
{
    const BatchLetters::GenerateResult result = runGenerate();
    if (mForceClosed)
        return;
    switch (result) {
    case BatchLetters::GenerateResult::DuplicatePatient:
        ui::dialogs().information(BatchLetters::duplicateMessage(mBatch.BatchGroup));
        return;
    case BatchLetters::GenerateResult::NewPatientNumber:
        ui::dialogs().information(BatchLetters::newPatientNumberMessage());
        return;
    case BatchLetters::GenerateResult::NoPatients:
        ui::dialogs().information(BatchLetters::noPatientsMessage());
        return;
    case BatchLetters::GenerateResult::Stopped: return;
    case BatchLetters::GenerateResult::Done: break;
    }
    mBatch.TblBatchTemp.first();
    {
        TFrmBatchPreview preview(mBatch.TblBatchTemp, this);
        preview.exec();
    }
    if (mForceClosed)
        return;
    BtnPrint->setEnabled(true);
    BtnFinalize->setEnabled(true);
}

void TFrmBatchLetters::BtnPrintClick()
{
    if (!mBatch.TblBatchTemp.isOpen())
        return;
    mBatch.TblBatchTemp.first();
    QPrinter printer;
    if (!ui::dialogs().printSetup(printer))
        return;
    bool printed = false;
    QString fileProblem; // a print to a file that could not be written whole says why
    {
        ui::BusyCursor busy;
        try {
            printed = reportkit::PrinterFile::print(
                printer,
                [&] { return mBatch.printLetters(printer, [this](int, int) { return keepResponsive(); }); },
                &fileProblem);
        } catch (const std::exception &e) {
            ui::dialogs().error(QString::fromUtf8(e.what()));
            return;
        }
    }
    // Only letters that were printed count as printed: the finalize warns otherwise.
    if (printed)
        mBatch.BatchPrinted = true;
    else if (!mForceClosed)
        ui::dialogs().warning(fileProblem.isEmpty() ? QStringLiteral("The letters could not be printed.")
                                                    : fileProblem);
}

void TFrmBatchLetters::BtnFinalizeClick()
{
    // Once filing has begun the letters are those of the batch; the question was asked then.
    if (!mBatch.BatchPrinted && !mBatch.finalizeStopped()) {
        const ui::Answer answer = ui::dialogs().confirm(QStringLiteral(
            "This batch of letters has not been printed.  If you finalize this batch without printing the letters "
            "first, you will be unable to print them later.  Do you want to print these letters first?"));
        if (answer == ui::Answer::Yes) {
            BtnPrintClick();
            return;
        }
    }
    BatchLetters::FinalizeReport left;
    const BatchLetters::FinalizeResult result = runFinalize(&left);
    if (mForceClosed || result == BatchLetters::FinalizeResult::Failed)
        return;
    if (mBatch.finalizeStopped()) {
        // Only finishing the filing is left: other letters now would be filed twice.
        for (QPushButton *b : {BtnSelectLetter, BtnEditLetter, BtnSelectPatients, BtnGenerate, BtnPrint})
            b->setEnabled(false);
    }
    // The progress window is gone and no lock is held while a message waits for the user.
    switch (result) {
    case BatchLetters::FinalizeResult::DuplicatePatient:
        ui::dialogs().information(BatchLetters::duplicateMessage(mBatch.BatchGroup) + QStringLiteral("\n\n")
                                  + accountList(left.duplicate));
        return;
    case BatchLetters::FinalizeResult::OtherWorkstation:
        ui::dialogs().information(BatchLetters::otherWorkstationMessage(mBatch.BatchGroup));
        return;
    case BatchLetters::FinalizeResult::AccountsInUse:
        ui::dialogs().warning(leftOutMessage(left)
                              + QStringLiteral("These accounts are being edited at another workstation, so their "
                                               "letters are not filed yet:\n")
                              + accountList(left.inUse)
                              + QStringLiteral("\n\nWhen they are free, click Finalize Batch again; the letters "
                                               "filed so far stay filed."));
        return;
    case BatchLetters::FinalizeResult::OpenFailed:
    case BatchLetters::FinalizeResult::Stopped:
    case BatchLetters::FinalizeResult::Failed: return;
    case BatchLetters::FinalizeResult::Done: break;
    }
    const QString leftOut = leftOutMessage(left);
    if (!leftOut.isEmpty())
        ui::dialogs().information(leftOut.trimmed());
    ui::dialogs().information(QStringLiteral("Process complete."));
    accept();
}

QString TFrmBatchLetters::leftOutMessage(const BatchLetters::FinalizeReport &left)
{
    QString text;
    if (!left.gone.isEmpty())
        text += QStringLiteral("No letter was filed for these accounts: they were deleted or moved at another "
                               "workstation:\n")
            + accountList(left.gone) + QStringLiteral("\n\n");
    if (!left.taken.isEmpty())
        text += QStringLiteral("No letter was filed for these accounts: they are no longer marked for a batch "
                               "letter (another batch has filed their letters):\n")
            + accountList(left.taken) + QStringLiteral("\n\n");
    if (!left.duplicate.isEmpty())
        text += QStringLiteral("No account was added and no letter filed for these new patients: an account with "
                               "the same number was added at another workstation since the letters were made:\n")
            + accountList(left.duplicate) + QStringLiteral("\n\n");
    return text;
}

QString TFrmBatchLetters::accountList(const QStringList &accounts)
{
    // A few hundred accounts must still fit a message box: they run on in lines, and past a
    // screenful the rest is counted rather than listed.
    constexpr qsizetype kShown = 60;
    QString text = accounts.mid(0, kShown).join(QStringLiteral(", "));
    if (accounts.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(accounts.size() - kShown);
    return text + QLatin1Char('.');
}

BatchLetters::FinalizeResult TFrmBatchLetters::runFinalize(BatchLetters::FinalizeReport *left)
{
    BatchLetters::FinalizeResult result = BatchLetters::FinalizeResult::Stopped;
    // The filing runs to its end even when the session ends meanwhile; a filing cut off
    // all the same is offered to be finished the next time the window opens.
    mFinalizing = true;
    {
        ui::BusyCursor busy;
        qmk::TFrmStatus status(this);
        status.setObjectName(QStringLiteral("FrmStatus"));
        status.setStatus(QStringLiteral("Finalizing Batch Letters"));
        status.show();
        mPacer.reset();
        keepResponsive();
        bool waiting = false;
        try {
            result = mBatch.fileBatch(
                qmk::CurrentDate(), left,
                [&](int position, int maximum) {
                    if (waiting) {
                        waiting = false;
                        status.setStatus(QStringLiteral("Finalizing Batch Letters"));
                    }
                    showProgress(status, position, maximum);
                    keepResponsive();
                    return true;
                },
                [&](int, const QString &account) {
                    // Another workstation is filing on this group, or editing one of its
                    // accounts: the window keeps painting while this one waits its turn.
                    waiting = true;
                    status.setStatus(account.isEmpty()
                                         ? QStringLiteral("Waiting for another workstation to finish finalizing")
                                         : QStringLiteral("Waiting for account %1 to be free").arg(account));
                    keepResponsive();
                    return !mForceClosePending;
                });
        } catch (const std::exception &e) {
            mFinalizing = false;
            status.hide();
            if (mForceClosePending) {
                forceClose();
                return BatchLetters::FinalizeResult::Failed;
            }
            // What was filed before the error stays filed; finalizing again files the rest, and
            // the window closes as any other time.
            if (mBatch.finalizeStopped())
                for (QPushButton *b : {BtnSelectLetter, BtnEditLetter, BtnSelectPatients, BtnGenerate, BtnPrint})
                    b->setEnabled(false);
            ui::dialogs().error(QString::fromUtf8(e.what()) + filedSoFar());
            return BatchLetters::FinalizeResult::Failed;
        }
    }
    mFinalizing = false;
    if (mForceClosePending) {
        forceClose();
        return BatchLetters::FinalizeResult::Failed;
    }
    return result;
}

QString TFrmBatchLetters::filedSoFar()
{
    if (!mBatch.finalizeStopped())
        return {};
    try {
        return QStringLiteral("\n\n%1 of the batch's %2 letters are filed; the others are filed when you finalize "
                              "again, now or the next time you process batch letters.")
            .arg(mBatch.filedCount())
            .arg(mBatch.TblBatchTemp.isOpen() ? mBatch.TblBatchTemp.recordCount() : 0);
    } catch (const std::exception &) {
        return {};
    }
}

bool TFrmBatchLetters::FormCloseQuery()
{
    if (mBatch.BatchFinalized)
        return true;
    if (mBatch.finalizeStopped()) {
        // Part of the batch is filed already: its work tables stay, and the rest is offered to be
        // finished the next time the window opens.
        // The count is read from the tables; a table that fails to read never keeps the window
        // from closing.
        QString counted;
        try {
            const int filed = mBatch.filedCount();
            counted = QStringLiteral("%1 of its %2 letters are already filed; ")
                          .arg(filed)
                          .arg(mBatch.TblBatchTemp.isOpen() ? mBatch.TblBatchTemp.recordCount() : filed);
        } catch (const std::exception &) {
            counted = QStringLiteral("Some of its letters are already filed; ");
        }
        return ui::dialogs().confirm(QStringLiteral("This batch has not been finalized.  ") + counted
                                     + QStringLiteral("the others will be offered to be finished the next time "
                                                      "batch letters are processed.  Do you want to exit "
                                                      "without finalizing this batch?"))
            == ui::Answer::Yes;
    }
    if (!BtnFinalize->isEnabled())
        return true;
    return ui::dialogs().confirm(QStringLiteral(
               "This batch has not been finalized.  Exiting without finalizing this batch will result in the "
               "selected patient's account not being updated.  Do you want to exit without finalizing this "
               "batch?"))
        == ui::Answer::Yes;
}

void TFrmBatchLetters::reject()
{
    if (!FormCloseQuery())
        return;
    QDialog::reject();
}

void TFrmBatchLetters::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TFrmBatchLetters::FormClose()
{
    if (mClosed)
        return;
    mClosed = true;
    mBatch.removeWorkTables();
}

bool TFrmBatchLetters::event(QEvent *e)
{
    if (qmk::isForceClose(e)) {
        if (mFinalizing) {
            mForceClosePending = true;
            return true;
        }
        forceClose();
        return true;
    }
    return QDialog::event(e);
}

void TFrmBatchLetters::forceClose()
{
    // The session is ending: no question, nothing (more) filed; the work tables go as at any close,
    // unless part of the batch is filed already.
    mBatch.BatchFinalized = true;
    mForceClosed = true;
    const QList<QDialog *> open = findChildren<QDialog *>();
    for (QDialog *child : open)
        if (child->isVisible())
            child->done(QDialog::Rejected);
    QDialog::done(QDialog::Rejected);
}

} // namespace letters
