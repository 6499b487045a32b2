/*
 * Builds a desktop test fixture around the real main window. SetUp clears the program's state and
 * shared tables, copies the installed data folder into a temporary folder, and writes QMK.INI to
 * point at that copy. signIn arms the login watcher, then creates the main window and waits for
 * sign-in. openGroup and frames use that window, so they need signIn first. seedAccount writes
 * straight into the copied tables.
 */
#include "DesktopWorkstation.h"

#include "admin/TFrmLogin.h"
#include "core/AppState.h"
#include "core/LetterComposer.h"
#include "core/SharedTables.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace qmktest {

void DesktopWorkstation::SetUp()
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "these tests need an X display with a window manager: run them through scripts/test";
    // Clears state and tables left in this process by an earlier test before the new folder is
    // set.
    qmk::appState().reset();
    qmk::SharedTables::instance().closeAll();
    folder = data.path() + QStringLiteral("Data/");
    ASSERT_TRUE(copyInstalledDataFolder(folder));
    writeSettings();
}

void DesktopWorkstation::TearDown()
{
    // Destroys the main window before closing the shared tables, so nothing it holds is closed
    // under it.
    form.reset();
    qmk::SharedTables::instance().closeAll();
}

void DesktopWorkstation::writeSettings()
{
    ini::IniFile ini(qmkIni.path());
    ini.writeString(QStringLiteral("Path"), QStringLiteral("DataPath"), folder);
    ini.writeString(QStringLiteral("Screens"), QStringLiteral("IntroScreen"), QStringLiteral("46000"));
}

void DesktopWorkstation::signIn()
{
    // Armed before the main window exists, so the watcher is in place when the login window comes
    // up modally during start-up.
    qmktest::whenModal<admin::TFrmLogin>([](admin::TFrmLogin *login) {
        qmktest::named<QLineEdit>(login, "EdPassword")->setText(QStringLiteral("x"));
        qmktest::named<QPushButton>(login, "BtnOk")->click();
    });
    form = std::make_unique<app::TMainForm>();
    form->FormCreate();
    form->show();
    // Polls every 10 ms for at most 500 rounds, about five seconds in all.
    for (int i = 0; i < 500 && !signedIn(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(signedIn());
}

bool DesktopWorkstation::signedIn() const
{
    auto *panel = form ? form->findChild<QLabel *>(QStringLiteral("StatusPanel2")) : nullptr;
    // The status panel reading "User: …" is what marks a finished sign-in.
    return panel && panel->text().startsWith(QStringLiteral("User: "));
}

void DesktopWorkstation::openGroup(const QString &name)
{
    QTreeWidgetItem *root = form->groupRoot();
    // If several children match, the last one stays selected; if none matches, the current item is
    // left as it was.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == name)
            qmktest::named<QTreeWidget>(form, "TreeView1")->setCurrentItem(root->child(i));
    form->OpenSelectedGroup1Click();
    // Gives the opened group's window 100 ms to appear.
    QTest::qWait(100);
}

void DesktopWorkstation::seedAccount(const QByteArray &letterBody)
{
    dbf::Table accounts;
    accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
    accounts.append();
    accounts.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
    accounts.setText(QStringLiteral("ACTNAME"), QStringLiteral("Adams, Ann"));
    accounts.post();
    dbf::Table fields;
    fields.open(folder + QStringLiteral("Working_Fields.dbf"));
    fields.append();
    fields.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
    fields.post();
    dbf::Table letters;
    letters.open(folder + QStringLiteral("Working_Letters.dbf"));
    letters.append();
    // The same account number, A100, ties the letter and fields rows to the account row.
    letters.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
    letters.setText(QStringLiteral("LETTERNAME"), QStringLiteral("Appeal"));
    letters.setText(QStringLiteral("DESC"), QStringLiteral("First appeal"));
    letters.setMemoBytes(QStringLiteral("LETTER"),
                         qmk::LetterComposer::composeRtf(qmk::LetterLayout{}, letterBody));
    letters.post();
}

QList<QMdiSubWindow *> DesktopWorkstation::frames(const QString &name) const
{
    QList<QMdiSubWindow *> found;
    // Frames without a widget are skipped; the list is empty when no frame matches.
    for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name)
            found << sub;
    return found;
}

} // namespace qmktest
