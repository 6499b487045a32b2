#include "admin/TFrmInactiveMsg.h"
#include "admin/TFrmLogin.h"
#include "app/ProgramServices.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/CarrierOnTheFly.h"
#include "core/Clock.h"
#include "core/EditorGateway.h"
#include "core/LetterSelection.h"
#include "letters/TFrmSelectLetter.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "support/InstalledWorkstation.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

const QDateTime kStart(QDate(2026, 5, 4), QTime(9, 0, 0));

// The visible rows of every table of the data folder but the two the session itself writes to
// (the session rows and the audit trail).
QString rowCounts(const QString &folder)
{
    std::map<QString, int> counts;
    QDirIterator it(folder, {QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName().toLower();
        if (name == QLatin1String("inuse.dbf") || name == QLatin1String("patienttracking.dbf"))
            continue;
        dbf::Table table;
        table.open(path);
        counts[QDir(folder).relativeFilePath(path)] = table.recordCount();
    }
    QStringList out;
    for (const auto &[name, count] : counts)
        out << name + QLatin1Char('=') + QString::number(count);
    return out.join(QLatin1Char(' '));
}

// The dialog's button with that caption (a standard dialog's buttons have no name of ours); the
// test fails naming the caption when there is none.
QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    throw qmktest::MissingControl("no button " + text.toStdString() + " in " + dialog->objectName().toStdString());
}

void typeInto(QWidget *dialog, const QString &editName, const QString &text)
{
    auto *edit = qmktest::named<QLineEdit>(dialog, editName);
    ASSERT_NE(edit, nullptr) << qPrintable(editName);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A window's own dialog open when the session ends, with the program's real dialogs (message
// boxes, file dialogs) in place of the scripted ones.
struct WindowDialogCase
{
    const char *name;
    const char *action;  // the main window's command that opens the window ("group:" and a group's name)
    const char *window;  // the window's object name
    const char *command; // the window's command that opens its dialog
    // Called for each modal window as it shows (the warning aside): does what the user did, and
    // says whether this is the one open when the session ends.
    std::function<bool(QWidget *)> drive;
    const char *endsUnder; // the class of the modal window on top when the session ends
};

void PrintTo(const WindowDialogCase &c, std::ostream *os)
{
    *os << c.name;
}

class SessionEndUnderAWindowsDialog : public qmktest::InstalledWorkstation<>,
                                      public ::testing::WithParamInterface<WindowDialogCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledWorkstation::SetUp());
        ini::IniFile(qmkIni.path())
            .writeString(QStringLiteral("Screens"), QStringLiteral("IntroScreen"), QStringLiteral("46000"));
        // The sign-in answers itself; everything after it is real.
        qmktest::whenModal<admin::TFrmLogin>([](admin::TFrmLogin *login) {
            qmktest::named<QLineEdit>(login, "EdPassword")->setText(QStringLiteral("x"));
            qmktest::named<QPushButton>(login, "BtnOk")->click();
        });
        app::installProgramServices();
        qmk::Clock::setNow(kStart);
        form = std::make_unique<app::TMainForm>();
        form->setInactivityTimings(30000, 1, 0);
        form->setTerminateAction([this] { ++terminations; });
        form->FormCreate();
        form->show();
        auto *panel = qmktest::named<QLabel>(form, "StatusPanel2");
        for (int i = 0; i < 300 && !panel->text().startsWith(QStringLiteral("User: ")); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(panel->text().startsWith(QStringLiteral("User: ")));
        scripted = ui::installDialogs(nullptr);
        // Nothing here may hang the suite: a modal window still up long after is cancelled.
        QObject::connect(&guard, &QTimer::timeout, [this]() {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                hung = true;
                d->reject();
            }
        });
        guard.start(20000);
    }
    void TearDown() override
    {
        guard.stop();
        ui::installDialogs(scripted);
        if (form) {
            qmk::appState().TableOpenFailed = true;
            form.reset();
        }
        qmk::Clock::reset();
        qmk::EditorGateway::setOpener({});
        qmk::LetterSelection::setChooser({});
        qmk::CarrierOnTheFly::setPropsDialog({});
        InstalledWorkstation::TearDown();
    }

    // Runs `open`, which waits in the dialogs it opens; `drive` sees each modal window as it
    // shows (the warning aside), does what the user did and says when the workstation is left.
    void logOutUnder(const std::function<void()> &open, const std::function<bool(QWidget *)> &drive)
    {
        bool logoutStarted = false;
        // Two watches: the one that leaves the workstation waits in the warning's loop it opened,
        // and the other acknowledges the warning meanwhile. The countdown's end leaves "Ok": the
        // user acknowledges the logout.
        const qmktest::ScopedModalWatch acknowledge = qmktest::whenModalMatches(
            [](QWidget *modal) {
                auto *warning = qobject_cast<admin::TFrmInactiveMsg *>(modal);
                return warning
                    && qmktest::named<QPushButton>(warning, "BtnTerminate")->text() == QLatin1String("Ok")
                    && qmktest::named<QPushButton>(warning, "BtnStayActive")->isHidden();
            },
            [this](QWidget *modal) {
                auto *warning = qobject_cast<admin::TFrmInactiveMsg *>(modal);
                warningTexts << qmktest::named<QLabel>(warning, "Label4")->text();
                qmktest::named<QPushButton>(warning, "BtnTerminate")->click();
            });
        const auto notTheWarning = [](QWidget *modal) { return !qobject_cast<admin::TFrmInactiveMsg *>(modal); };
        const qmktest::ScopedModalWatch poll = qmktest::whileModals(notTheWarning, [&](QWidget *modal) {
            modalsSeen << QString::fromLatin1(modal->metaObject()->className());
            if (logoutStarted || !drive(modal))
                return true;
            logoutStarted = true;
            onTop = QString::fromLatin1(modal->metaObject()->className());
            // The workstation is left alone past the limit: the 30-second check opens the warning
            // on top of the dialog, inside that dialog's own loop, as the timer would.
            qmk::Clock::setNow(kStart.addSecs(20 * 60));
            form->Timer1Timer();
            return true;
        });
        open();
    }

    void expectLoggedOut()
    {
        EXPECT_FALSE(hung) << "a modal window had to be cancelled by the test: "
                           << qPrintable(modalsSeen.join(QLatin1Char(',')));
        // One logout, to its "Ok" step, then the program's end.
        EXPECT_EQ(warningTexts,
                  QStringList{QStringLiteral("This session has been terminated due to being "
                                             "inactive for an extended period of time.")});
        EXPECT_EQ(terminations, 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(form->openChildFrames().isEmpty());
        // The closed windows go once the code that waited under their dialogs has returned.
        for (int i = 0; i < 100 && !form->mdiArea()->findChildren<QMdiSubWindow *>().isEmpty(); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(form->mdiArea()->findChildren<QMdiSubWindow *>().isEmpty());
    }

    std::unique_ptr<app::TMainForm> form;
    ui::Dialogs *scripted = nullptr;
    QTimer guard;
    bool hung = false;
    int terminations = 0;
    QStringList modalsSeen; // every modal window shown, the warning aside
    QStringList warningTexts;
    QString onTop; // the modal window on top when the workstation was left
};

TEST_P(SessionEndUnderAWindowsDialog, LogsOutWithoutAQuestionAndAddsNoRow)
{
    const WindowDialogCase &c = GetParam();
    if (QString::fromLatin1(c.action).startsWith(QLatin1String("group:"))) {
        const QString group = QString::fromLatin1(c.action).mid(6);
        qmk::appState().setCurrentGroupName(group);
        form->OpenAccountGroup(group);
    } else {
        form->action(QString::fromLatin1(c.action))->trigger();
    }
    QWidget *window = qmktest::named<QWidget>(form, c.window);
    ASSERT_NE(window, nullptr) << c.window;
    const QString before = rowCounts(folder);

    logOutUnder([&] { ASSERT_TRUE(QMetaObject::invokeMethod(window, c.command)); }, c.drive);

    EXPECT_TRUE(onTop.endsWith(QString::fromLatin1(c.endsUnder))) << qPrintable(modalsSeen.join(QLatin1Char(',')));
    EXPECT_NO_FATAL_FAILURE(expectLoggedOut());
    EXPECT_EQ(rowCounts(folder).toStdString(), before.toStdString());
}

QString configName(const QString &folder)
{
    dbf::Table config;
    config.open(folder + QStringLiteral("config.dbf"));
    config.first();
    return config.text(QStringLiteral("NAME"));
}

QStringList statusTypes(const QString &folder)
{
    dbf::Table types;
    types.open(folder + QStringLiteral("stattype.dbf"));
    types.first();
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << types.text(QStringLiteral("STATTYPE%1").arg(i));
    return names;
}

// Options with a status type list that has a blank in the middle: the session's end asks
// nothing (no warning per misplaced name), saves the practice's name typed, and leaves the list
// as it was stored.
TEST_F(SessionEndUnderAWindowsDialog, OptionsWithABlankMidListEndWithoutAMessage)
{
    const QStringList typesBefore = statusTypes(folder);
    ASSERT_FALSE(typesBefore.value(1).trimmed().isEmpty()) << "the list needs a name after its first slot";
    logOutUnder([&] { form->action(QStringLiteral("SystemConfiguration1"))->trigger(); },
                [](QWidget *d) {
                    typeInto(d, QStringLiteral("EdNAME"), QStringLiteral("Harbour Clinic"));
                    auto *first = qmktest::named<QLineEdit>(d, "EdSTATTYPE1");
                    first->setFocus();
                    first->selectAll();
                    QTest::keyClick(first, Qt::Key_Delete);
                    return true;
                });
    EXPECT_EQ(modalsSeen, QStringList{QStringLiteral("admin::TFrmOptions")});
    EXPECT_NO_FATAL_FAILURE(expectLoggedOut());
    EXPECT_EQ(configName(folder), QStringLiteral("Harbour Clinic"));
    EXPECT_EQ(statusTypes(folder), typesBefore);
}

// Each window's dialog with something typed in it, so that an OK would have stored a row.
INSTANTIATE_TEST_SUITE_P(
    Windows, SessionEndUnderAWindowsDialog,
    ::testing::Values(
        WindowDialogCase{"UsersNew", "MaintainUsers1", "FrmUsers", "BtnNewClick",
                         [](QWidget *d) {
                             typeInto(d, QStringLiteral("Edit1"), QStringLiteral("77"));
                             return true;
                         },
                         "TFrmNewUser"},
        WindowDialogCase{"UsersProperties", "MaintainUsers1", "FrmUsers", "BtnPropertiesClick",
                         [](QWidget *) { return true; }, "TFrmUserProps"},
        WindowDialogCase{"CarriersNew", "InsuranceCarriers1", "FrmCarriers", "BtnNewClick",
                         [](QWidget *) { return true; }, "TFrmNewCarrier"},
        WindowDialogCase{"CarriersProperties", "InsuranceCarriers1", "FrmCarriers", "BtnPropertiesClick",
                         [](QWidget *) { return true; }, "TFrmCarrierProps"},
        WindowDialogCase{"DenialTypesProperties", "DenialTypes1", "FrmDenialTypes", "BtnPropertiesClick",
                         [](QWidget *) { return true; }, "TFrmNewDenialType"},
        WindowDialogCase{"AccountGroupsNew", "AccountGroups1", "FrmAccountGroups", "BtnNewClick",
                         [](QWidget *) { return true; }, "TFrmNewGroup"},
        WindowDialogCase{"AccountGroupsProperties", "AccountGroups1", "FrmAccountGroups", "BtnPropertiesClick",
                         [](QWidget *) { return true; }, "TFrmGroupProperties"},
        WindowDialogCase{"AccountNew", "group:Working", "FrmAccounts", "NewAccount1Click",
                         [](QWidget *d) {
                             typeInto(d, QStringLiteral("EdNumber"), QStringLiteral("A-900"));
                             typeInto(d, QStringLiteral("EdName"), QStringLiteral("Half Typed"));
                             return true;
                         },
                         "TFrmNewAccount"},
        // The account's new letter: a blank letter chosen, then its editor open with text typed.
        WindowDialogCase{
            "AccountLetterWithEditor", "group:Working", "FrmAccounts", "NewLetter1Click",
            [](QWidget *d) {
                if (auto *select = qobject_cast<letters::TFrmSelectLetter *>(d)) {
                    qmktest::named<QCheckBox>(select, "CkBxBlank")->setChecked(true);
                    qmktest::named<QLineEdit>(select, "EdLetterDesc")->setText(QStringLiteral("Left At Logout"));
                    auto *ok = qmktest::named<QPushButton>(select, "BtnOK");
                    QMetaObject::invokeMethod(
                        select, [ok] { ok->click(); }, Qt::QueuedConnection);
                    return false;
                }
                if (auto *text = d->findChild<QTextEdit *>())
                    QTest::keyClicks(text, QStringLiteral("Half a letter"));
                return true;
            },
            "TFrmEditor"},
        // The save dialog of the export, a real file dialog.
        WindowDialogCase{"AuditTrailExport", "ViewAuditTrailLog1", "FrmAuditTrail", "ExportAuditTrail1Click",
                         [](QWidget *d) {
                             if (d->objectName() != QLatin1String("FrmExportGrid"))
                                 return true;
                             QMetaObject::invokeMethod(
                                 d, [d] { qmktest::named<QPushButton>(d, "BtnBrowse")->click(); },
                                 Qt::QueuedConnection);
                             return false;
                         },
                         "QFileDialog"},
        // A letter named in the library's dialog, then its editor open with text typed.
        WindowDialogCase{
            "MasterLetterNewWithEditor", "MasterAppealLetters1", "FrmMasterLetter", "BtnNewLetterClick",
            [](QWidget *d) {
                if (d->objectName() == QLatin1String("FrmNewCat")) {
                    typeInto(d, QStringLiteral("EdName"), QStringLiteral("Left At Logout"));
                    QMetaObject::invokeMethod(
                        d, [d] { buttonNamed(d, QStringLiteral("OK"))->click(); }, Qt::QueuedConnection);
                    return false;
                }
                if (auto *text = d->findChild<QTextEdit *>())
                    QTest::keyClicks(text, QStringLiteral("Half a letter"));
                return true;
            },
            "TFrmEditor"}),
    [](const ::testing::TestParamInfo<WindowDialogCase> &info) { return std::string(info.param.name); });

} // namespace
