#include "letters/BatchLetters.h"
#include "letters/TFrmBatchLetters.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/SharedTables.h"
#include "core/TFrmStatus.h"
#include "platform/dbf/LockLayout.h"
#include "platform/dbf/PosixFile.h"
#include "platform/dbf/StepHook.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "BatchDataFolder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using letters::BatchLetters;
using letters::TFrmBatchLetters;

const QDate kFinalizeDay(2026, 6, 1);

// The n-th write the finalize reports ends the child process on the spot, as the end of the
// program or a power cut would.
int gDieCount = 0;

class BatchFinalizeRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override { freshFolder(); }
    void TearDown() override
    {
        dbf::setStepHook(nullptr);
        BatchLetters::finalizeLockWaitMs = 60000;
        qmk::Clock::reset();
        qmk::SharedTables::instance().closeAll();
    }

    void freshFolder()
    {
        qmk::SharedTables::instance().closeAll();
        mFolder = std::make_unique<qmktest::TempFolder>();
        ASSERT_NO_FATAL_FAILURE(useBatchDataFolder(mFolder->path(), QStringLiteral("12")));
        qmk::Clock::setToday(kFinalizeDay);
        dbf::Table t;
        t.open(file("Working_Accounts.dbf"));
        for (const char *n : {"A01", "A02", "A03"}) {
            t.append();
            t.setText("ACTNUMBER", n);
            t.setText("ACTNAME", QStringLiteral("Name %1").arg(n));
            t.setText("PATNAME", QStringLiteral("Patient %1").arg(n));
            t.setBoolean("MISCBOOL", true);
            t.post();
        }
        // Not part of the batch: its tick is not touched.
        t.append();
        t.setText("ACTNUMBER", "B09");
        t.setText("ACTNAME", "Not in the batch");
        t.post();
        t.close();
        mAccountsBefore = column("Working_Accounts.dbf", "ACTNUMBER");
    }

    QString file(const QString &name) const { return mFolder->path() + name; }

    QStringList column(const QString &table, const char *field, const char *onlyTicked = nullptr) const
    {
        dbf::Table t;
        t.open(file(table));
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            if (!onlyTicked || t.boolean(onlyTicked))
                out << t.text(field);
        out.sort();
        return out;
    }

    // Steps 1 to 3 for the ticked accounts and two new patients; false when any failed.
    static bool prepare(BatchLetters &batch, const QStringList &newPatients)
    {
        if (!batch.open() || !batch.OpenGroupAccounts())
            return false;
        for (const QString &n : newPatients) {
            batch.TblBatch.append();
            batch.TblBatch.setText("ACTNUMBER", n);
            batch.TblBatch.setText("ACTNAME", "New " + n);
            batch.TblBatch.setText("PATNAME", "Patient " + n);
            batch.TblBatch.post();
        }
        batch.BatchLetterDesc = "Batch of June";
        batch.LetterName = "Appeal";
        batch.setTemplate("Dear [~Patient Name~]");
        return batch.generate() == BatchLetters::GenerateResult::Done;
    }

    // Runs the whole batch in a child process that dies at the n-th write of its finalize.
    // True when it died there; false when the finalize ended before (n is past the last write).
    static bool finalizeDiesAt(int n)
    {
        gDieCount = n;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            BatchLetters batch;
            if (!prepare(batch, {"N01", "N02"}))
                ::_exit(3);
            dbf::setStepHook([](const char *step) {
                if (QByteArray(step).startsWith("batch-") && --gDieCount == 0)
                    ::_exit(77);
            });
            try {
                ::_exit(batch.finalize(kFinalizeDay) ? 0 : 4);
            } catch (...) {
                ::_exit(5);
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_TRUE(WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
        return WIFEXITED(status) && WEXITSTATUS(status) == 77;
    }

    std::unique_ptr<qmktest::TempFolder> mFolder;
    QStringList mAccountsBefore;
    ui::ScriptedDialogs mDialogs;
};

// The finalize is cut off at every write it makes in turn (before and after each new account,
// each letter, each tick, each record of its progress). The batch window opened again offers to
// finish it, says how far it got, and the finish files every letter exactly once, adds each new
// patient once, clears the ticks of the batch only, and removes the work tables.
TEST_F(BatchFinalizeRecoveryTest, AFinalizeKilledAtAnyWriteIsFinishedWithEveryLetterFiledOnce)
{
    const QStringList everyone{"A01", "A02", "A03", "N01", "N02"};
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(QStringLiteral("killed at write %1").arg(n).toStdString());
        if (n > 1) {
            ASSERT_NO_FATAL_FAILURE(freshFolder());
        }
        if (!finalizeDiesAt(n))
            break;
        // What the killed finalize filed: never a letter twice.
        QStringList filedBefore = column("Working_Letters.dbf", "ACTNUMBER");
        EXPECT_EQ(filedBefore.removeDuplicates(), 0);

        mDialogs.clear();
        mDialogs.pushAnswer(ui::Answer::Yes);
        {
            TFrmBatchLetters window;
            ASSERT_EQ(mDialogs.messageTexts().size(), 1);
            const QString offer = mDialogs.messageTexts().first();
            EXPECT_TRUE(offer.startsWith("A batch of letters for the Working account group was stopped"))
                << offer.toStdString();
            // Counted as they are in the group's letters table, the letter of a patient cut off
            // half-way included.
            EXPECT_TRUE(offer.contains(QStringLiteral(": %1 of 5 letters are filed").arg(filedBefore.size())))
                << offer.toStdString();
            EXPECT_FALSE(window.BtnGenerate->isEnabled());
            ASSERT_TRUE(window.BtnFinalize->isEnabled());
            window.BtnFinalize->click();
            EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
        }
        EXPECT_EQ(column("Working_Letters.dbf", "ACTNUMBER"), everyone);
        EXPECT_EQ(column("Working_Letters.dbf", "DESC").removeDuplicates(), 4);
        QStringList accounts = mAccountsBefore + QStringList({"N01", "N02"});
        accounts.sort();
        EXPECT_EQ(column("Working_Accounts.dbf", "ACTNUMBER"), accounts);
        EXPECT_TRUE(column("Working_Accounts.dbf", "ACTNUMBER", "MISCBOOL").isEmpty());
        {
            dbf::Table letters;
            letters.open(file("Working_Letters.dbf"));
            for (letters.first(); !letters.eof(); letters.next()) {
                EXPECT_EQ(letters.text("DESC"), "Batch of June");
                EXPECT_EQ(letters.text("LETTERNAME"), "Appeal");
                EXPECT_EQ(letters.date("DATECREATE"), kFinalizeDay);
            }
        }
        EXPECT_TRUE(QDir(mFolder->path()).entryList({"12*"}, QDir::Files).isEmpty());
    }
    // Two new accounts, five letters and three ticks, each with its progress recorded.
    EXPECT_GT(n, 20);
}

// Closing the window on a finalize stopped by an error says how much is filed and keeps the
// batch for the next time; answering No there starts a new batch, and the accounts whose letter
// was not filed stay ticked for it.
TEST_F(BatchFinalizeRecoveryTest, AStoppedFinalizeKeepsItsBatchUntilFinishedOrSetAside)
{
    {
        TFrmBatchLetters window;
        ASSERT_TRUE(prepare(window.batch(), {"N01"}));
        window.batch().BatchPrinted = true;
        window.BtnFinalize->setEnabled(true);
        // The disk fills up after the first letter.
        EXPECT_THROW(window.batch().finalize(kFinalizeDay, nullptr,
                                             [&](int position, int) {
                                                 if (position == 1)
                                                     throw std::runtime_error("the disk is full");
                                                 return true;
                                             }),
                     std::runtime_error);
        mDialogs.clear();
        mDialogs.pushAnswer(ui::Answer::Yes);
        window.reject();
        ASSERT_EQ(mDialogs.messageTexts().size(), 1);
        EXPECT_TRUE(mDialogs.messageTexts().first().startsWith(
            "This batch has not been finalized.  1 of its 4 letters are already filed;"))
            << mDialogs.messageTexts().first().toStdString();
    }
    EXPECT_FALSE(QDir(mFolder->path()).entryList({"12*"}, QDir::Files).isEmpty());
    EXPECT_EQ(column("Working_Accounts.dbf", "ACTNUMBER", "MISCBOOL"), QStringList({"A02", "A03"}));

    mDialogs.clear();
    mDialogs.pushAnswer(ui::Answer::No);
    {
        TFrmBatchLetters window;
        ASSERT_EQ(mDialogs.messageTexts().size(), 1);
        EXPECT_TRUE(mDialogs.messageTexts().first().contains("1 of 4 letters are filed"));
        // A new batch: the stopped one is set aside.
        EXPECT_TRUE(window.BtnSelectLetter->isEnabled());
        EXPECT_FALSE(window.BtnFinalize->isEnabled());
        window.reject();
    }
    EXPECT_TRUE(QDir(mFolder->path()).entryList({"12*"}, QDir::Files).isEmpty());
    mDialogs.clear();
    {
        TFrmBatchLetters window;
        EXPECT_TRUE(mDialogs.messageTexts().isEmpty());
    }
    EXPECT_EQ(column("Working_Letters.dbf", "ACTNUMBER"), QStringList({"A01"}));
}

// Another workstation finalizes on the same group and is held in the middle of its filing. This
// window waits for it with its progress window painting and saying so, gives up after the wait
// with the message that another workstation is finalizing, files nothing meanwhile, and files
// its batch once the other one has finished.
TEST_F(BatchFinalizeRecoveryTest, AnotherWorkstationsFinalizeIsWaitedForWithoutFreezingTheWindow)
{
    int reached[2], release[2];
    ASSERT_EQ(::pipe(reached), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    const pid_t other = ::fork();
    if (other == 0) {
        // Workstation "13": its own work tables, the same group.
        qmk::appState().CurrentUserNo = "13";
        BatchLetters batch;
        if (!prepare(batch, {"N77"}))
            ::_exit(3);
        static int sReached, sRelease;
        sReached = reached[1];
        sRelease = release[0];
        dbf::setStepHook([](const char *) {
            static bool held = false;
            if (held)
                return;
            held = true;
            char c = 1;
            if (::write(sReached, &c, 1) != 1 || ::read(sRelease, &c, 1) != 1)
                ::_exit(6);
        });
        ::_exit(batch.finalize(kFinalizeDay) ? 0 : 4);
    }
    char c = 0;
    ASSERT_EQ(::read(reached[0], &c, 1), 1);

    BatchLetters::finalizeLockWaitMs = 400;
    mDialogs.clear();
    {
        TFrmBatchLetters window;
        ASSERT_TRUE(prepare(window.batch(), {"N01"}));
        window.batch().BatchPrinted = true;
        window.BtnFinalize->setEnabled(true);
        window.show();
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *status = window.findChild<qmk::TFrmStatus *>("FrmStatus"); status && status->isVisible())
                seen << status->LblStatus->text();
        });
        watch.start(5);
        bool statusUpAtMessage = true;
        mDialogs.setHook([&](const ui::DialogCall &) {
            auto *status = window.findChild<qmk::TFrmStatus *>("FrmStatus");
            statusUpAtMessage = status && status->isVisible();
        });
        window.BtnFinalize->click();
        watch.stop();
        EXPECT_TRUE(seen.contains("Waiting for another workstation to finish finalizing"))
            << seen.join('|').toStdString();
        EXPECT_EQ(mDialogs.messageTexts(), QStringList({BatchLetters::otherWorkstationMessage("Working")}));
        EXPECT_FALSE(statusUpAtMessage);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(column("Working_Letters.dbf", "ACTNUMBER").isEmpty());

        // The other workstation finishes; now this one files its batch.
        ASSERT_EQ(::write(release[1], &c, 1), 1);
        int status = 0;
        ::waitpid(other, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        mDialogs.setHook({});
        mDialogs.clear();
        window.BtnFinalize->click();
        EXPECT_EQ(mDialogs.messageTexts(), QStringList({"Process complete."}));
    }
    for (int fd : {reached[0], reached[1], release[0], release[1]})
        ::close(fd);
    const QStringList letters = column("Working_Letters.dbf", "ACTNUMBER");
    EXPECT_EQ(letters.count("N77"), 1);
    EXPECT_EQ(letters.count("N01"), 1);
    EXPECT_EQ(letters.count("A01"), 2); // ticked for both batches
}

// A new patient another workstation added meanwhile: the duplicate message is shown with the
// progress window gone and the group's lock free, so no other workstation waits on the box.
TEST_F(BatchFinalizeRecoveryTest, TheDuplicateMessageHoldsNoLockAndNoProgressWindow)
{
    TFrmBatchLetters window;
    ASSERT_TRUE(prepare(window.batch(), {"N01"}));
    window.batch().BatchPrinted = true;
    window.BtnFinalize->setEnabled(true);
    {
        dbf::Table t;
        t.open(file("Working_Accounts.dbf"));
        t.append();
        t.setText("ACTNUMBER", "N01");
        t.post();
    }
    dbf::PosixFile probe;
    probe.open(window.batch().TblPatients.path(), false);
    bool lockedAtMessage = true;
    bool statusUpAtMessage = true;
    mDialogs.clear();
    mDialogs.setHook([&](const ui::DialogCall &) {
        lockedAtMessage = probe.isLockedByOther(dbf::locks::WriteLock, 2);
        auto *status = window.findChild<qmk::TFrmStatus *>("FrmStatus");
        statusUpAtMessage = status && status->isVisible();
    });
    window.BtnFinalize->click();
    EXPECT_EQ(mDialogs.messageTexts(), QStringList({BatchLetters::duplicateMessage("Working")}));
    EXPECT_FALSE(lockedAtMessage);
    EXPECT_FALSE(statusUpAtMessage);
    EXPECT_TRUE(column("Working_Letters.dbf", "ACTNUMBER").isEmpty());
    mDialogs.setHook({});
}

} // namespace
