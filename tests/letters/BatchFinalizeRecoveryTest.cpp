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
#include "support/NamedWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMap>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using letters::BatchLetters;
using letters::TFrmBatchLetters;
using qmktest::named;

// The window's "Finalize Batch" button, which the cases here press again and again.
QPushButton *finalizeButton(const TFrmBatchLetters &window)
{
    return named<QPushButton>(window, "BtnFinalize");
}

const QDate kFinalizeDay(2026, 6, 1);

// The n-th write the finalize reports ends the child process on the spot, as the end of the
// program or a power cut would; the name of that write is left in gDiedAtFile.
int gDieCount = 0;
char gDiedAtFile[512];

// The group's letters and accounts as an independent dBASE reader sees them: "L|account|
// description" per letter row, "A|account|ticked" per account.
const char *kGroupRows = R"PY(
import sys
from dbfread import DBF
def rows(name):
    return DBF(sys.argv[1] + name, encoding='cp1252', char_decode_errors='replace')
for r in rows('Working_Letters.dbf'):
    print('L|%s|%s' % ((r['ACTNUMBER'] or '').strip(), (r['DESC'] or '').strip()))
for r in rows('Working_Accounts.dbf'):
    print('A|%s|%d' % ((r['ACTNUMBER'] or '').strip(), 1 if r['MISCBOOL'] else 0))
)PY";

struct GroupRows
{
    QStringList letterRows;               // "account|description", sorted
    QMap<QString, int> lettersPerAccount; // whatever batch filed them
    QStringList accounts;                 // sorted
    QStringList ticked;

    // No batch files two letters for one account.
    void expectNoneTwiceFromOneBatch() const
    {
        QStringList rows = letterRows;
        EXPECT_EQ(rows.removeDuplicates(), 0) << letterRows.join(' ').toStdString();
    }
};

// Names the folder of a full-disk finalize run in a process of its own.
const char *const kFullDiskFolder = "QMK_TEST_FULL_DISK_FOLDER";

class BatchFinalizeRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The full-disk test's own process works in the folder of the test that started it.
        if (!qEnvironmentVariableIsSet(kFullDiskFolder))
            freshFolder();
    }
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

    GroupRows groupRows() const
    {
        int code = -1;
        QByteArray err;
        const QByteArray out = qmktest::runPython(QString::fromLatin1(kGroupRows), {mFolder->path()}, &code, &err);
        EXPECT_EQ(code, 0) << err.constData();
        GroupRows rows;
        for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString account = line.section(QLatin1Char('|'), 1, 1);
            if (line.startsWith(QLatin1String("L|"))) {
                rows.letterRows << line.mid(2);
                ++rows.lettersPerAccount[account];
            } else {
                rows.accounts << account;
                if (line.endsWith(QLatin1String("|1")))
                    rows.ticked << account;
            }
        }
        rows.letterRows.sort();
        rows.accounts.sort();
        return rows;
    }
    // What the account window's delete does at another workstation: the account and its letters.
    void deleteAccount(const QString &number)
    {
        for (const char *table : {"Working_Letters.dbf", "Working_Accounts.dbf"}) {
            dbf::Table t;
            t.open(file(table));
            t.setCurrentTag("ACTNUMBER");
            while (t.findKey({number}))
                t.deleteRecord();
        }
    }
    QString diedAt() const
    {
        QFile f(QString::fromLocal8Bit(gDiedAtFile));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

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
    bool finalizeDiesAt(int n)
    {
        gDieCount = n;
        const QByteArray diedAt = file("died-at").toLocal8Bit();
        std::snprintf(gDiedAtFile, sizeof gDiedAtFile, "%s", diedAt.constData());
        QFile::remove(file("died-at"));
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            BatchLetters batch;
            if (!prepare(batch, {"N01", "N02"}))
                ::_exit(3);
            dbf::setStepHook([](const char *step) {
                if (QByteArray(step).startsWith("batch-") && --gDieCount == 0) {
                    const int fd = ::open(gDiedAtFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (fd >= 0 && ::write(fd, step, std::strlen(step)) > 0)
                        ::close(fd);
                    ::_exit(77);
                }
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
            EXPECT_FALSE(named<QPushButton>(window, "BtnGenerate")->isEnabled());
            ASSERT_TRUE(finalizeButton(window)->isEnabled());
            finalizeButton(window)->click();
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
        finalizeButton(window)->setEnabled(true);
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
        ASSERT_EQ(mDialogs.messageTexts().size(), 2);
        EXPECT_TRUE(mDialogs.messageTexts().first().contains("1 of 4 letters are filed"));
        // Its new patient never became an account: it is named, not lost without a word.
        EXPECT_TRUE(mDialogs.messageTexts().last().endsWith("to send them a letter:\nN01 (New N01)."))
            << mDialogs.messageTexts().last().toStdString();
        // A new batch: the stopped one is set aside.
        EXPECT_TRUE(named<QPushButton>(window, "BtnSelectLetter")->isEnabled());
        EXPECT_FALSE(finalizeButton(window)->isEnabled());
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
        finalizeButton(window)->setEnabled(true);
        window.show();
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *status = window.findChild<qmk::TFrmStatus *>("FrmStatus"); status && status->isVisible())
                seen << named<QLabel>(status, "LblStatus")->text();
        });
        watch.start(5);
        bool statusUpAtMessage = true;
        mDialogs.setHook([&](const ui::DialogCall &) {
            auto *status = window.findChild<qmk::TFrmStatus *>("FrmStatus");
            statusUpAtMessage = status && status->isVisible();
        });
        finalizeButton(window)->click();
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
        finalizeButton(window)->click();
        // The accounts both batches had marked got their letters from the other one, which
        // cleared their marks: this batch leaves them out and says so.
        ASSERT_EQ(mDialogs.messageTexts().size(), 2);
        EXPECT_TRUE(mDialogs.messageTexts().first().contains("no longer marked for a batch letter"));
        EXPECT_TRUE(mDialogs.messageTexts().first().contains("A01, A02, A03."));
        EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
    }
    for (int fd : {reached[0], reached[1], release[0], release[1]})
        ::close(fd);
    const GroupRows rows = groupRows();
    EXPECT_EQ(rows.lettersPerAccount.value("N77"), 1);
    EXPECT_EQ(rows.lettersPerAccount.value("N01"), 1);
    EXPECT_EQ(rows.lettersPerAccount.value("A01"), 1);
    rows.expectNoneTwiceFromOneBatch();
}

// A new patient another workstation added meanwhile: the duplicate message is shown with the
// progress window gone and the group's lock free, so no other workstation waits on the box.
TEST_F(BatchFinalizeRecoveryTest, TheDuplicateMessageHoldsNoLockAndNoProgressWindow)
{
    TFrmBatchLetters window;
    ASSERT_TRUE(prepare(window.batch(), {"N01"}));
    window.batch().BatchPrinted = true;
    finalizeButton(window)->setEnabled(true);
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
    finalizeButton(window)->click();
    EXPECT_EQ(mDialogs.messageTexts(),
              QStringList({BatchLetters::duplicateMessage("Working") + "\n\nN01 (New N01)."}));
    EXPECT_FALSE(lockedAtMessage);
    EXPECT_FALSE(statusUpAtMessage);
    EXPECT_TRUE(column("Working_Letters.dbf", "ACTNUMBER").isEmpty());
    mDialogs.setHook({});
}

// User 12's finalize is killed at each of its writes in turn. Then user 13 opens the batch letters
// on the group: told of the stopped batch (whose, how far), user 13 either makes a batch of its
// own first, for whatever is still marked and a new patient, while 12's batch waits, and 12
// finishes its batch afterwards; or finishes 12's batch itself. Either way every patient gets one
// letter in all, no batch files one twice, each new patient is one account, no mark is left, and
// no work table stays behind.
TEST_F(BatchFinalizeRecoveryTest, AStoppedFinalizeIsTheGroupsWhoeverFinishesItAndWhateverComesBetween)
{
    // clang-format off
    const struct { const char *name; bool otherBatchesFirst; } cases[] = {
        {"another user's batch between the kill and the finish", true},
        {"another user finishes it",                              false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int n = 1;
        for (;; ++n) {
            SCOPED_TRACE(QStringLiteral("killed at write %1").arg(n).toStdString());
            ASSERT_NO_FATAL_FAILURE(freshFolder());
            qmk::appState().CurrentUserNo = "12";
            if (!finalizeDiesAt(n))
                break;

            qmk::appState().CurrentUserNo = "13";
            mDialogs.clear();
            mDialogs.pushAnswer(c.otherBatchesFirst ? ui::Answer::No : ui::Answer::Yes);
            {
                TFrmBatchLetters window;
                ASSERT_EQ(mDialogs.messageTexts().size(), 1);
                const QString offer = mDialogs.messageTexts().first();
                EXPECT_TRUE(offer.startsWith("A batch of letters for the Working account group was stopped while "
                                             "user 12 was finalizing it (begun "))
                    << offer.toStdString();
                if (c.otherBatchesFirst) {
                    // A patient 12's batch filed but did not unmark yet is no longer offered.
                    ASSERT_TRUE(prepare(window.batch(), {"N77"}));
                    window.batch().BatchPrinted = true;
                    finalizeButton(window)->setEnabled(true);
                    window.batch().BatchLetterDesc = "Batch of user 13";
                    finalizeButton(window)->click();
                    EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
                } else {
                    ASSERT_TRUE(finalizeButton(window)->isEnabled());
                    finalizeButton(window)->click();
                    EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
                }
            }
            groupRows().expectNoneTwiceFromOneBatch();

            qmk::appState().CurrentUserNo = "12";
            mDialogs.clear();
            mDialogs.pushAnswer(ui::Answer::Yes);
            {
                TFrmBatchLetters window;
                if (c.otherBatchesFirst) {
                    ASSERT_EQ(mDialogs.messageTexts().size(), 1);
                    EXPECT_TRUE(mDialogs.messageTexts().first().startsWith(
                        "A batch of letters for the Working account group was stopped while it was being finalized"));
                    finalizeButton(window)->click();
                    EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
                } else {
                    // Finished by user 13: nothing is left to offer.
                    EXPECT_TRUE(mDialogs.messageTexts().isEmpty())
                        << mDialogs.messageTexts().join('|').toStdString();
                }
            }

            const GroupRows rows = groupRows();
            for (const char *account : {"A01", "A02", "A03", "N01", "N02"})
                EXPECT_EQ(rows.lettersPerAccount.value(account), 1) << account;
            EXPECT_EQ(rows.lettersPerAccount.value("N77"), c.otherBatchesFirst ? 1 : 0);
            EXPECT_EQ(rows.lettersPerAccount.value("B09"), 0);
            rows.expectNoneTwiceFromOneBatch();
            QStringList accounts = mAccountsBefore + QStringList({"N01", "N02"});
            if (c.otherBatchesFirst)
                accounts << "N77";
            accounts.sort();
            EXPECT_EQ(rows.accounts, accounts);
            EXPECT_TRUE(rows.ticked.isEmpty());
            EXPECT_TRUE(QDir(mFolder->path()).entryList({"12*", "13*"}, QDir::Files).isEmpty())
                << QDir(mFolder->path()).entryList({"12*", "13*"}, QDir::Files).join(' ').toStdString();
        }
        EXPECT_GT(n, 20);
    }
}

// After the kill, another workstation adds accounts under the numbers of the batch's new patients
// where the batch had not made them yet. Whoever answers Yes, the user whose batch it is or
// another, finishes it: every other patient gets its letter once and loses its tick, no account
// is made twice, and a new patient that could not be filed is named.
TEST_F(BatchFinalizeRecoveryTest, AStoppedBatchIsFinishedWhenItsNewPatientsNumbersWereTakenMeanwhile)
{
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(QStringLiteral("killed at write %1").arg(n).toStdString());
        ASSERT_NO_FATAL_FAILURE(freshFolder());
        qmk::appState().CurrentUserNo = "12";
        if (!finalizeDiesAt(n))
            break;
        {
            dbf::Table t;
            t.open(file("Working_Accounts.dbf"));
            t.setCurrentTag("ACTNUMBER");
            for (const char *number : {"N01", "N02"})
                if (!t.findKey({number})) {
                    t.append();
                    t.setText("ACTNUMBER", number);
                    t.setText("ACTNAME", "Someone else");
                    t.post();
                }
        }
        const QStringList accountsBefore = column("Working_Accounts.dbf", "ACTNUMBER");
        qmk::appState().CurrentUserNo = n % 2 ? "12" : "13";
        mDialogs.clear();
        mDialogs.pushAnswer(ui::Answer::Yes);
        {
            TFrmBatchLetters window;
            ASSERT_TRUE(finalizeButton(window)->isEnabled());
            finalizeButton(window)->click();
            EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.")
                << mDialogs.messageTexts().join('|').toStdString();
        }
        const GroupRows rows = groupRows();
        for (const char *account : {"A01", "A02", "A03"})
            EXPECT_EQ(rows.lettersPerAccount.value(account), 1) << account;
        EXPECT_TRUE(rows.ticked.isEmpty()) << rows.ticked.join(' ').toStdString();
        EXPECT_EQ(rows.accounts, accountsBefore);
        const QString said = mDialogs.messageTexts().join('|');
        for (const char *account : {"N01", "N02"}) {
            EXPECT_LE(rows.lettersPerAccount.value(account), 1) << account;
            if (rows.lettersPerAccount.value(account) == 0) {
                EXPECT_TRUE(said.contains(QStringLiteral("%1 (New %1)").arg(account)))
                    << account << said.toStdString();
            }
        }
        EXPECT_TRUE(QDir(mFolder->path()).entryList({"12*"}, QDir::Files).isEmpty());
    }
    EXPECT_GT(n, 20);
}

// Killed just after a new patient's account was added and before its letter, the user declines
// to finish the batch. The account added keeps its patient selected for the next batch (ticked)
// and the user is told so; the new patient not added yet is named as not added.
TEST_F(BatchFinalizeRecoveryTest, DecliningOnesOwnStoppedBatchNamesEveryNewPatientItLeaves)
{
    qmk::appState().CurrentUserNo = "12";
    int n = 1;
    for (; n < 60; ++n) {
        ASSERT_NO_FATAL_FAILURE(freshFolder());
        qmk::appState().CurrentUserNo = "12";
        ASSERT_TRUE(finalizeDiesAt(n));
        if (diedAt() == "batch-account-added")
            break;
    }
    ASSERT_LT(n, 60) << "the finalize never added a new patient's account";
    const QStringList added = column("Working_Accounts.dbf", "ACTNUMBER").filter("N0");
    ASSERT_EQ(added.size(), 1);
    const QString notAdded = added.first() == "N01" ? "N02" : "N01";

    mDialogs.clear();
    mDialogs.pushAnswer(ui::Answer::No);
    {
        TFrmBatchLetters window;
        ASSERT_EQ(mDialogs.messageTexts().size(), 2) << mDialogs.messageTexts().join('|').toStdString();
        const QString told = mDialogs.messageTexts().at(1);
        EXPECT_TRUE(told.contains(
            QStringLiteral("they stay selected for the next batch:\n%1 (New %1).").arg(added.first())))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("to send them a letter:\n%1 (New %1).").arg(notAdded)))
            << told.toStdString();
        window.reject();
    }
    EXPECT_TRUE(column("Working_Accounts.dbf", "ACTNUMBER", "MISCBOOL").contains(added.first()));
}

// After the kill, another workstation deletes an account of the batch and the new patient the
// batch had added (each with its letters, as the account window's delete does). The finish files
// no letter for either and does not make the deleted new patient again; the other patients get
// theirs once.
TEST_F(BatchFinalizeRecoveryTest, TheFinishSkipsAccountsAnotherWorkstationDeleted)
{
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(QStringLiteral("killed at write %1").arg(n).toStdString());
        ASSERT_NO_FATAL_FAILURE(freshFolder());
        if (!finalizeDiesAt(n))
            break;
        const GroupRows killed = groupRows();
        const bool newPatientWasAdded = killed.accounts.contains("N01");
        const bool secondWasAdded = killed.accounts.contains("N02");
        deleteAccount("A03");
        deleteAccount("N01");

        mDialogs.clear();
        mDialogs.pushAnswer(ui::Answer::Yes);
        {
            TFrmBatchLetters window;
            ASSERT_TRUE(finalizeButton(window)->isEnabled());
            finalizeButton(window)->click();
            EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
        }
        const GroupRows rows = groupRows();
        const QMap<QString, int> &letters = rows.lettersPerAccount;
        const QStringList &accounts = rows.accounts;
        // Killed right after N01's account was posted, before the batch noted it: nothing tells
        // that account from one never added, so the finish adds it.
        const bool ambiguous = diedAt() == "batch-account-added" && newPatientWasAdded && !secondWasAdded;
        for (auto it = letters.begin(); it != letters.end(); ++it)
            EXPECT_TRUE(accounts.contains(it.key())) << "a letter of no account: " << it.key().toStdString();
        EXPECT_EQ(letters.value("A03"), 0);
        EXPECT_EQ(accounts.contains("N01"), !newPatientWasAdded || ambiguous) << diedAt().toStdString();
        EXPECT_EQ(letters.value("N01"), !newPatientWasAdded || ambiguous ? 1 : 0);
        for (const char *account : {"A01", "A02", "N02"})
            EXPECT_EQ(letters.value(account), 1) << account;
        rows.expectNoneTwiceFromOneBatch();
        EXPECT_TRUE(rows.ticked.isEmpty());
    }
    EXPECT_GT(n, 20);
}

// The full-disk finalize in its own process, on the folder the test made: the filing stops with
// an error that says how far it got, and Cancel then closes the window. 0 when all of it held.
int finalizeOnAFullDisk(const QString &folder, const QString &filler)
{
    qmk::SharedTables::instance().closeAll();
    qmk::AppState &state = qmk::appState();
    state.DataFolder = folder;
    state.CurrentUserNo = "12";
    state.setCurrentGroupName(QStringLiteral("Working"));
    auto &shared = qmk::SharedTables::instance();
    if (!qmk::OpenDataTable(shared.TblAccountGroups, QStringLiteral("AccountGroups.dbf"))
        || !qmk::OpenDataTable(shared.TblCarriers, QStringLiteral("Carriers.dbf")))
        return 2;
    shared.TblAccountGroups.setCurrentTag(QStringLiteral("ACTGRPORD"));
    shared.TblCarriers.setCurrentTag(QStringLiteral("NAME"));
    qmk::Clock::setToday(kFinalizeDay);
    ui::ScriptedDialogs dialogs;
    TFrmBatchLetters window;
    if (!window.batch().open() || !window.batch().OpenGroupAccounts())
        return 3;
    for (const char *n : {"N01", "N02"}) {
        window.batch().TblBatch.append();
        window.batch().TblBatch.setText("ACTNUMBER", n);
        window.batch().TblBatch.setText("ACTNAME", QStringLiteral("New %1").arg(n));
        window.batch().TblBatch.post();
    }
    window.batch().BatchLetterDesc = "Batch of June";
    window.batch().setTemplate(("Dear [~Patient Name~] " + filler).toLatin1());
    if (window.batch().generate() != BatchLetters::GenerateResult::Done)
        return 4;
    window.batch().BatchPrinted = true;
    finalizeButton(window)->setEnabled(true);
    window.show();
    dialogs.clear();
    finalizeButton(window)->click();
    if (dialogs.messageTexts().size() != 1 || !dialogs.messageTexts().first().contains("write error")
        || !dialogs.messageTexts().first().contains(" of the batch's 5 letters are filed"))
        return 5;
    // Cancel: the question, and the window closes.
    dialogs.clear();
    dialogs.pushAnswer(ui::Answer::Yes);
    named<QPushButton>(window, "BtnCancel")->click();
    if (dialogs.messageTexts().size() != 1
        || !dialogs.messageTexts().first().startsWith("This batch has not been finalized.  "))
        return 6;
    return window.isVisible() ? 7 : 0;
}

// The disk fills up while the letters are filed. The error says how far the batch got, the
// window closes as always (no error again at Cancel), and once there is room again the batch is
// finished with every letter filed once.
TEST_F(BatchFinalizeRecoveryTest, AFinalizeOnAFullDiskClosesAndIsFinishedWhenThereIsRoom)
{
    // A letters table already larger than any other file, so that it is the one that fills up,
    // and letters long enough to be counted in blocks.
    const QString filler(2000, QLatin1Char('x'));
    if (const QByteArray folder = qgetenv(kFullDiskFolder); !folder.isEmpty())
        ::_exit(finalizeOnAFullDisk(QString::fromLocal8Bit(folder), filler));
    {
        dbf::Table t;
        t.open(file("Working_Letters.dbf"));
        t.append();
        t.setText("ACTNUMBER", "B09");
        t.setText("DESC", "Old letter");
        t.setMemo("LETTER", QString(120000, QLatin1Char('o')));
        t.post();
    }
    // How large one letter of the batch is: made once and thrown away.
    qint64 letterSize = 0;
    {
        BatchLetters dry;
        ASSERT_TRUE(dry.open() && dry.OpenGroupAccounts());
        dry.setTemplate(("Dear [~Patient Name~] " + filler).toLatin1());
        ASSERT_EQ(dry.generate(), BatchLetters::GenerateResult::Done);
        dry.TblBatchTemp.first();
        letterSize = dry.TblBatchTemp.memoBytes("STATNOTE").size();
        dry.removeWorkTables();
    }
    ASSERT_GT(letterSize, 1000);
    const qint64 limit = QFileInfo(file("Working_Letters.dbt")).size() + 2 * letterSize + 1024;
    for (const QString &name : QDir(mFolder->path()).entryList(QDir::Files))
        ASSERT_LT(QFileInfo(file(name)).size(), limit) << name.toStdString();

    // The window runs in a process started afresh under the limit: a process forked from one
    // that has painted windows before cannot paint its own.
    const int outcome = qmktest::inChildWithFilesUpTo(limit, [&] {
        qputenv(kFullDiskFolder, mFolder->path().toLocal8Bit());
        const QByteArray filter =
            "--gtest_filter=" + QByteArray(testing::UnitTest::GetInstance()->current_test_suite()->name()) + "."
            + testing::UnitTest::GetInstance()->current_test_info()->name();
        ::execl("/proc/self/exe", "test_letters", filter.constData(), static_cast<char *>(nullptr));
        return 99;
    });
    ASSERT_EQ(outcome, 0);
    const GroupRows before = groupRows();
    before.expectNoneTwiceFromOneBatch();
    int filedBefore = 0;
    for (auto it = before.lettersPerAccount.begin(); it != before.lettersPerAccount.end(); ++it)
        filedBefore += it.key() != "B09";
    // The disk filled up part-way.
    EXPECT_GT(filedBefore, 0);
    EXPECT_LT(filedBefore, 5);

    mDialogs.clear();
    mDialogs.pushAnswer(ui::Answer::Yes);
    {
        TFrmBatchLetters window;
        ASSERT_EQ(mDialogs.messageTexts().size(), 1);
        EXPECT_TRUE(mDialogs.messageTexts().first().contains(
            QStringLiteral(": %1 of 5 letters are filed").arg(filedBefore)))
            << mDialogs.messageTexts().first().toStdString();
        finalizeButton(window)->click();
        EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
    }
    const GroupRows rows = groupRows();
    for (const char *account : {"A01", "A02", "A03", "N01", "N02", "B09"})
        EXPECT_EQ(rows.lettersPerAccount.value(account), 1) << account;
    rows.expectNoneTwiceFromOneBatch();
    EXPECT_TRUE(rows.ticked.isEmpty());
    EXPECT_TRUE(QDir(mFolder->path()).entryList({"12*"}, QDir::Files).isEmpty());
}

// Letters whose print failed (here into a PDF file in a folder that is not there) are not taken
// for printed: Finalize Batch still asks whether to print them first, and a print that works
// afterwards makes them printed.
TEST_F(BatchFinalizeRecoveryTest, ABatchWhosePrintFailedIsNotTakenForPrinted)
{
    TFrmBatchLetters window;
    ASSERT_TRUE(prepare(window.batch(), {}));
    named<QPushButton>(window, "BtnPrint")->setEnabled(true);
    finalizeButton(window)->setEnabled(true);
    mDialogs.clear();
    mDialogs.pushPrintToFile(mFolder->path() + "no such folder/batch.pdf");
    named<QPushButton>(window, "BtnPrint")->click();
    ASSERT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_FALSE(window.batch().BatchPrinted);

    mDialogs.clear();
    mDialogs.pushAnswer(ui::Answer::No); // not printed: finalize all the same
    finalizeButton(window)->click();
    ASSERT_FALSE(mDialogs.messageTexts().isEmpty());
    EXPECT_TRUE(mDialogs.messageTexts().first().startsWith("This batch of letters has not been printed."))
        << mDialogs.messageTexts().first().toStdString();
    EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
}

} // namespace
