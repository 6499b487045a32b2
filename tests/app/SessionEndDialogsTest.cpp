#include "admin/TFrmLogin.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/ForceClose.h"
#include "core/SharedTables.h"
#include "core/TFrmOpenFile.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/CaseName.h"
#include "support/InstalledWorkstation.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The program on a fresh copy of an installation's data folder, signed in as the administrator.
class SignedInProgram : public qmktest::InstalledWorkstation<>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InstalledWorkstation::SetUp());
        // Not a first run: no welcome window in the way.
        ini::IniFile(qmkIni.path())
            .writeString(QStringLiteral("Screens"), QStringLiteral("IntroScreen"), QStringLiteral("46000"));
    }
    void TearDown() override
    {
        if (form) {
            qmk::appState().TableOpenFailed = true; // nothing to save when the test window goes
            form.reset();
        }
        InstalledWorkstation::TearDown();
    }

    void start()
    {
        qmktest::whenModal<admin::TFrmLogin>([](admin::TFrmLogin *login) {
            qmktest::named<QLineEdit>(login, "EdPassword")->setText(QStringLiteral("x"));
            qmktest::named<QPushButton>(login, "BtnOk")->click();
        });
        form = std::make_unique<app::TMainForm>();
        form->setInactivityTimings(30000, 1000, 0);
        form->FormCreate();
        form->show();
        auto *panel = qmktest::named<QLabel>(form, "StatusPanel2");
        for (int i = 0; i < 300 && !panel->text().startsWith(QStringLiteral("User: ")); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(panel->text().startsWith(QStringLiteral("User: ")));
        // A group is open, as the batch letters need one.
        qmk::appState().setCurrentGroupName(QStringLiteral("Working"));
        dialogs.clear();
    }

    std::unique_ptr<app::TMainForm> form;
};

// Every dialog that the session's end must reach, opened from the main window's menus: it is
// recorded as the active dialog, and the force-close event ends it as its own window says.
struct EndingCase
{
    const char *action;
    const char *dialogClass;
    int result;                                   // how the dialog ends
    std::function<void(QDialog *)> prepare;       // what the user did before the session ended
    std::function<void(SignedInProgram &)> check; // what the ending left behind
};

class SessionEndReachesDialogs : public SignedInProgram, public ::testing::WithParamInterface<EndingCase>
{
public:
    QString folderPath() const { return folder; }
    app::TMainForm &window() { return *form; }
};

TEST_P(SessionEndReachesDialogs, EndsAsItsWindowSays)
{
    const EndingCase &c = GetParam();
    start();
    QString seen;
    bool recorded = false;
    int result = -1;
    qmktest::whenModal<QDialog>([&](QDialog *dlg) {
        seen = QString::fromLatin1(dlg->metaObject()->className());
        recorded = qmk::appState().ActiveDialogHandle == dlg;
        QObject::connect(dlg, &QDialog::finished, [&result](int r) { result = r; });
        if (c.prepare)
            c.prepare(dlg);
        // The countdown's end, as the main window runs it.
        form->EndSession(2);
    });
    form->action(QString::fromLatin1(c.action))->trigger();
    EXPECT_TRUE(seen.endsWith(QString::fromLatin1(c.dialogClass))) << qPrintable(seen);
    EXPECT_TRUE(recorded) << c.action;
    EXPECT_EQ(result, c.result) << c.action;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (c.check)
        c.check(*this);
}

QString storedConfigName(const QString &folder)
{
    dbf::Table config;
    config.open(folder + QStringLiteral("config.dbf"));
    config.first();
    return config.text(QStringLiteral("NAME"));
}

INSTANTIATE_TEST_SUITE_P(
    Menus, SessionEndReachesDialogs,
    ::testing::Values(
        // The picker ends as OK: the group of its current row opens (and closes with the session).
        EndingCase{
            "FileOpenGroup", "TFrmOpenFile", QDialog::Accepted,
            [](QDialog *d) {
                auto *grid = qmktest::named<QTableView>(d, "DBGrid1");
                QAbstractItemModel *m = grid->model();
                for (int r = 0; r < m->rowCount(); ++r)
                    if (m->index(r, 0).data().toString().trimmed() == QLatin1String("Working"))
                        grid->setCurrentIndex(m->index(r, 0));
            },
            [](SignedInProgram &) { EXPECT_EQ(qmk::appState().CurrentGroupName, QStringLiteral("Working")); }},
        EndingCase{"HelpAboutItem", "TFrmAbout", QDialog::Rejected, nullptr, nullptr},
        // Options end as OK: what was typed is saved, and the row is no longer held.
        EndingCase{"SystemConfiguration1", "TFrmOptions", QDialog::Accepted,
                   [](QDialog *d) {
                       auto *name = qmktest::named<QLineEdit>(d, "EdNAME");
                       ASSERT_NE(name, nullptr);
                       name->setFocus();
                       name->selectAll();
                       QTest::keyClicks(name, QStringLiteral("Harbour Clinic"));
                   },
                   [](SignedInProgram &p) {
                       auto &self = static_cast<SessionEndReachesDialogs &>(p);
                       EXPECT_EQ(storedConfigName(self.folderPath()), QStringLiteral("Harbour Clinic"));
                   }},
        EndingCase{"BackupRestore1", "TFrmBackup", QDialog::Rejected, nullptr,
                   [](SignedInProgram &) {
                       EXPECT_TRUE(qmk::SharedTables::instance().TblAccountGroups.isOpen()) << "tables open again";
                   }},
        EndingCase{"ProcessBatchLetters1", "TFrmBatchLetters", QDialog::Rejected, nullptr, nullptr},
        EndingCase{"LabelsEnvelopes1", "TFrmPrintLabels", QDialog::Rejected, nullptr, nullptr},
        EndingCase{"ExportData1", "TFrmExport", QDialog::Rejected, nullptr, nullptr},
        EndingCase{"ImportData1", "TFrmImport", QDialog::Rejected, nullptr, nullptr}),
    qmktest::NamedCases());

// Options forced to close while a list is not valid: nothing is asked, the name typed is saved,
// the list stays as it was stored, and the dialog closes.
TEST_F(SignedInProgram, OptionsWithABlankInTheMiddleAskNothingAtTheSessionsEnd)
{
    start();
    dbf::Table stored;
    stored.open(folder + QStringLiteral("stattype.dbf"));
    stored.first();
    const QString firstBefore = stored.text(QStringLiteral("STATTYPE1"));
    stored.close();
    qmktest::whenModal<QDialog>([&](QDialog *dlg) {
        auto *name = qmktest::named<QLineEdit>(dlg, "EdNAME");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Changed"));
        auto *first = qmktest::named<QLineEdit>(dlg, "EdSTATTYPE1");
        first->selectAll();
        QTest::keyClick(first, Qt::Key_Delete);
        form->EndSession(2);
    });
    form->action(QStringLiteral("SystemConfiguration1"))->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(storedConfigName(folder), QStringLiteral("Changed"));
    stored.open(folder + QStringLiteral("stattype.dbf"));
    stored.first();
    EXPECT_EQ(stored.text(QStringLiteral("STATTYPE1")), firstBefore);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << qPrintable(dialogs.messageTexts().join(QLatin1Char('|')));
}

} // namespace
