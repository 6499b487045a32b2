// The account under the user's eyes deleted at another workstation, on a real X display: the
// user's first keystroke in it, typed through the X server, brings a message naming the account
// in the program's words, and the window goes on to the next account; a click on the account's
// row in the follow-up queue says the same and the row leaves the queue.

#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmAcctQueue.h"
#include "app/TMainForm.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "DesktopWorkstation.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AccountDeletedElsewhere : public qmktest::DesktopWorkstation
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qmktest::DesktopWorkstation::SetUp());
        dbf::Table accounts;
        accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
        dbf::Table fields;
        fields.open(folder + QStringLiteral("Working_Fields.dbf"));
        for (const auto &[number, name, patient] :
             {std::tuple{"A100", "Adams, Ann", "Ann Adams"}, std::tuple{"A200", "Baker, Cole", "Cole Baker"}}) {
            accounts.append();
            accounts.setText(QStringLiteral("ACTNUMBER"), QLatin1String(number));
            accounts.setText(QStringLiteral("ACTNAME"), QLatin1String(name));
            accounts.setText(QStringLiteral("PATNAME"), QLatin1String(patient));
            accounts.setDate(QStringLiteral("FUDATE"), QDate(2020, 1, 1)); // due: in the queue
            accounts.post();
            fields.append();
            fields.setText(QStringLiteral("ACTNUMBER"), QLatin1String(number));
            fields.post();
        }
    }

    // Another workstation deletes the account, through the program's own delete.
    void deleteElsewhere(const QString &number)
    {
        QProcess other;
        other.start(QCoreApplication::applicationDirPath()
                        + QStringLiteral("/../accounts/account_actor/account_actor"),
                    {folder, QStringLiteral("Working"), number, QStringLiteral("delete")});
        ASSERT_TRUE(other.waitForFinished(20000));
        ASSERT_TRUE(other.readAllStandardOutput().contains("outcome: done"))
            << other.readAllStandardError().toStdString();
    }

    // Through the X server, as the user's mouse and keyboard.
    static void xdotool(const QStringList &args)
    {
        QProcess x;
        x.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(x.waitForFinished(10000));
        ASSERT_EQ(x.exitCode(), 0) << x.readAllStandardError().toStdString();
    }
    static void clickOn(QWidget *w, QPoint at = {})
    {
        const QPoint p = w->mapToGlobal(at.isNull() ? w->rect().center() : at);
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(150);
    }

    template <typename T> T *childWindow(const QString &name)
    {
        for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<T *>(sub->widget()); w && w->objectName() == name)
                return w;
        return nullptr;
    }

    ui::ScriptedDialogs dialogs;
};

TEST_F(AccountDeletedElsewhere, TheFirstKeystrokeSaysSoAndTheWindowMovesOn)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    QTest::qWait(100);
    openGroup(QStringLiteral("Working"));
    auto *window = childWindow<accounts::TFrmAccounts>(QStringLiteral("FrmAccounts"));
    ASSERT_NE(window, nullptr);
    window->ProcessGridClick(QStringLiteral("A100"));
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    form->mdiArea()->setActiveSubWindow(frame);
    QTest::qWait(200);
    auto *patient = window->findChild<QLineEdit *>(QStringLiteral("EdPATNAME"));
    auto *shownName = window->findChild<QLabel *>(QStringLiteral("LblACTNAME"));
    ASSERT_NE(patient, nullptr);
    ASSERT_EQ(patient->text(), QStringLiteral("Ann Adams"));

    ASSERT_NO_FATAL_FAILURE(deleteElsewhere(QStringLiteral("A100")));
    clickOn(patient);
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("x")}));
    QTest::qWait(300);

    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral(
                  "Account A100 is no longer in this group: another workstation deleted or moved it.")});
    EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A200"));
    EXPECT_EQ(patient->text(), QStringLiteral("Cole Baker")); // the keystroke was not taken
    ASSERT_NE(shownName, nullptr);
    EXPECT_EQ(shownName->text(), QStringLiteral("Baker, Cole"));
    EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);

    // The queue still lists the deleted account until it is looked at; a click on its row says
    // what happened and the row goes.
    auto *queue = childWindow<accounts::TFrmAcctQueue>(QStringLiteral("FrmAcctQueue"));
    ASSERT_NE(queue, nullptr);
    dialogs.clear();
    int row = -1;
    for (int r = 0; r < queue->model()->rowCount(); ++r)
        if (queue->model()->index(r, 0).data().toString() == QLatin1String("A100"))
            row = r;
    ASSERT_GE(row, 0) << "the queue was drawn before the delete";
    // The click on the row is what brings the queue to the front.
    auto *grid = qmktest::named<QTableView>(queue, "DBGrid1");
    clickOn(grid->viewport(), grid->visualRect(queue->model()->index(row, 1)).center());
    QTest::qWait(200);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral(
                  "Account A100 is no longer in this group: another workstation deleted or moved it.")});
    for (int r = 0; r < queue->model()->rowCount(); ++r)
        EXPECT_NE(queue->model()->index(r, 0).data().toString(), QStringLiteral("A100"));
}

// The user goes from the account window to the queue, inside the program, after another
// workstation deleted an account the queue lists: the account has left the queue by the time the
// queue is looked at, and the queue highlights no account other than the one the account window
// shows.
TEST_F(AccountDeletedElsewhere, TheQueueDropsItWhenTheUserComesToTheQueueFromAnotherWindow)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    QTest::qWait(100);
    openGroup(QStringLiteral("Working"));
    auto *window = childWindow<accounts::TFrmAccounts>(QStringLiteral("FrmAccounts"));
    auto *queue = childWindow<accounts::TFrmAcctQueue>(QStringLiteral("FrmAcctQueue"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(queue, nullptr);
    const auto listed = [&] {
        QStringList numbers;
        for (int r = 0; r < queue->model()->rowCount(); ++r)
            numbers << queue->model()->index(r, 0).data().toString();
        return numbers;
    };
    ASSERT_TRUE(listed().contains(QStringLiteral("A100")));
    auto *accountFrame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    auto *queueFrame = qobject_cast<QMdiSubWindow *>(queue->parentWidget());
    ASSERT_NE(accountFrame, nullptr);
    ASSERT_NE(queueFrame, nullptr);
    form->mdiArea()->setActiveSubWindow(accountFrame);
    QTest::qWait(200);

    ASSERT_NO_FATAL_FAILURE(deleteElsewhere(QStringLiteral("A100")));
    // To the queue by its frame's title bar, with the mouse.
    clickOn(queueFrame, QPoint(queueFrame->width() / 2, 8));
    QTest::qWait(400);
    EXPECT_EQ(form->mdiArea()->activeSubWindow(), queueFrame);
    EXPECT_FALSE(listed().contains(QStringLiteral("A100"))) << listed().join(' ').toStdString();
    EXPECT_TRUE(listed().contains(QStringLiteral("A200")));
    const QModelIndex current = qmktest::named<QTableView>(queue, "DBGrid1")->currentIndex();
    if (current.isValid()) {
        EXPECT_EQ(queue->model()->index(current.row(), 0).data().toString(),
                  window->TblAccount.text(QStringLiteral("ACTNUMBER")));
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('|').toStdString();
}

} // namespace
