#pragma once

#include "letters/BatchLetters.h"
#include "platform/ui/ProgressPacer.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qmk {
class TFrmStatus;
}

namespace letters {

// "Process Batch Letters": one appeal letter for many patients in four steps (select the letter,
// select the patients, generate and print, finalize). The work is done by BatchLetters; this
// window keeps the steps in order and asks the questions.
//
// Opened modally from the main window: TFrmBatchLetters::execute(parent). A ForceCloseEvent ends
// it at once, without the not-finalized question and without filing anything.
class TFrmBatchLetters : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmBatchLetters(QWidget *parent = nullptr);
    ~TFrmBatchLetters() override;

    // Creates the window, records it as the main window's active dialog, shows it modally and
    // frees it.
    static int execute(QWidget *parent);
    // Without an open group there is no batch to make: the window was never to be shown (the
    // message has said why), whichever way it is run.
    int exec() override;

    BatchLetters &batch() { return mBatch; }

    // Steps 3 and 4 as their buttons run them, progress window and all, without the preview and
    // the messages that follow: what a user waits for between the click and the result.
    BatchLetters::GenerateResult runGenerate();
    // After an error it has shown: Failed.
    BatchLetters::FinalizeResult runFinalize(BatchLetters::FinalizeReport *left);

    static QString noGroupMessage();

public slots:
    void BtnSelectLetterClick();
    void BtnEditLetterClick();
    void BtnSelectPatientsClick();
    void BtnGenerateClick();
    void BtnPrintClick();
    void BtnFinalizeClick();
    void reject() override; // Cancel and the close box: the not-finalized question
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void DisablePrintFinalize();
    bool FormCloseQuery();
    void FormClose();
    // Lets the window repaint while a long step runs; false once the window is being closed.
    bool keepResponsive();
    void showProgress(qmk::TFrmStatus &status, int position, int maximum);
    void forceClose();
    static QString leftOutMessage(const BatchLetters::FinalizeReport &left);
    // Accounts named in a message: on running lines, the first few dozen, the rest counted.
    static QString accountList(const QStringList &accounts);
    void showWhole();
    QString filedSoFar();

    // The steps' buttons, each enabled once the step before it is done, and what steps 1 and 2 chose.
    QPushButton *BtnSelectLetter = nullptr;
    QPushButton *BtnEditLetter = nullptr;
    QPushButton *BtnSelectPatients = nullptr;
    QPushButton *BtnGenerate = nullptr;
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnFinalize = nullptr;
    QPushButton *BtnCancel = nullptr;
    QLabel *LblLetterName = nullptr;
    QLabel *LblPatientsSelected = nullptr;

    BatchLetters mBatch;
    bool mClosed = false;
    bool mForceClosed = false;
    bool mFinalizing = false;
    bool mForceClosePending = false;
    bool mFinishOnShow = false; // a stopped finalize the user chose to finish
    bool mNoGroup = false;      // opened without an account group: nothing to do
    ui::ProgressPacer mPacer;
};

} // namespace letters
