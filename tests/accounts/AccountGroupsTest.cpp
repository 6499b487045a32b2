/*
 * Tests account group maintenance at two levels against a copy of the installed data folder. First
 * come AccountGroupOps' name rules, group creation and group deletion, then the TFrmAccountGroups
 * window inside a QMdiArea with its TFrmNewGroup and TFrmGroupProperties dialogs. Message boxes go
 * through ui::ScriptedDialogs, which records their texts and hands out answers queued with
 * pushAnswer before the call. Modal dialogs are driven by handlers registered before the click
 * that opens them. Checks reread AccountGroups.dbf and the folder through fresh tables, so they
 * see what reached the disk rather than what the fixture's cursor buffers.
 */
#include "accounts/AccountGroupOps.h"
#include "accounts/TFrmAccountGroups.h"
#include "accounts/TFrmGroupProperties.h"
#include "accounts/TFrmNewGroup.h"
#include "core/EditorGateway.h"
#include "core/AppState.h"
#include "core/GroupFiles.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using qmktest::named;

namespace {

using accounts::AccountGroupOps;
using Outcome = AccountGroupOps::DeleteOutcome;

// Pairs of an installed template file and the suffix a new group's copy gets. There are seven
// pairs and none is an .mdx file, which is why a newly created group has seven files.
const QString kTemplates[][2] = {
    {"AccountGroups_Accounts.dbf", "_Accounts.dbf"}, {"AccountGroups_Accounts.dbt", "_Accounts.dbt"},
    {"AccountGroups_Letters.dbf", "_Letters.dbf"},   {"AccountGroups_Letters.dbt", "_Letters.dbt"},
    {"AccountGroups_Notes.dbf", "_Notes.dbf"},       {"AccountGroups_Notes.dbt", "_Notes.dbt"},
    {"AccountGroups_Fields.dbf", "_Fields.dbf"},
};

// A file that cannot be opened yields a marker, which shows up in failure output and differs from
// an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A data folder as installed, the menu levels open for the option checks, and a cursor on
// AccountGroups.dbf in name order as the maintenance window keeps it.
class AccountGroupOpsTest : public ::testing::Test
{
protected:
    // Shared state is reset and shared tables are closed before the copy, so nothing from an
    // earlier test holds files open. The data folder is set before the opens, because they name
    // only the file.
    void SetUp() override
    {
        qmk::appState().reset();
        qmk::SharedTables::instance().closeAll();
        folder = temp.path() + QStringLiteral("Data/");
        ASSERT_TRUE(qmktest::copyInstalledDataFolder(folder));
        qmk::appState().setDataFolder(folder);
        ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblMenu, QStringLiteral("Menu.dbf")));
        ASSERT_TRUE(qmk::OpenDataTable(groups, QStringLiteral("AccountGroups.dbf")));
        // Name order, as the window keeps it. The deletion test switches this cursor to ACTGRPORD
        // to check that deleteGroup restores the caller's tag.
        groups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
    }
    // Closes every table this test opened before the fixture's members, the temporary folder among
    // them, are destroyed.
    void TearDown() override
    {
        groups.close();
        qmk::SharedTables::instance().closeAll();
    }

    // A separate table with no tag set reads the rows in record order, so the installed rows come
    // back as Working and then Resolved.
    QStringList rowNames()
    {
        QStringList names;
        dbf::Table t;
        t.open(folder + QStringLiteral("AccountGroups.dbf"));
        for (t.first(); !t.eof(); t.next())
            names << t.text(QStringLiteral("ACTGRPNAME"));
        return names;
    }
    QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // Four suffixes times three extensions gives the twelve files a fully opened group has. Only
    // those present are listed, in this fixed order.
    QStringList existingFiles(const QString &group) const
    {
        QStringList found;
        for (const char *suffix : {"_Accounts", "_Letters", "_Notes", "_Fields"})
            for (const char *ext : {".dbf", ".dbt", ".mdx"})
                if (QFileInfo::exists(folder + group + suffix + ext))
                    found << group + suffix + ext;
        return found;
    }
    // Posting writes the row at once. Rows added this way have no files of their own, which the
    // "Ghost", "Gone" and "working" cases rely on.
    void appendRow(const QString &name)
    {
        groups.append();
        groups.setText(QStringLiteral("ACTGRPNAME"), name);
        groups.post();
    }
    // A group as it stands once it has been opened: its tables made and given their index
    // tags, and a memo file for the user fields, so that all twelve files are there.
    void makeOpenedGroup(const QString &name)
    {
        // createGroup leaves seven files, and RepairGroupTables then adds the index files.
        ASSERT_TRUE(AccountGroupOps::createGroup(groups, name));
        dbf::Table a, n, f, l;
        qmk::RepairGroupTables(name, a, n, f, l);
        // No template supplies _Fields.dbt, so one is written as 512 zero bytes to bring the group
        // to twelve files.
        QFile dbt(folder + name + QStringLiteral("_Fields.dbt"));
        ASSERT_TRUE(dbt.open(QIODevice::WriteOnly));
        dbt.write(QByteArray(512, '\0'));
        dbt.close();
        ASSERT_EQ(existingFiles(name).size(), 12) << existingFiles(name).join(",").toStdString();
        // Clears the messages from creation and repair, so each test sees only the messages its
        // own steps cause.
        dialogs.clear();
    }

    // The settings file the window placement is written to; the placement tests read it back
    // through ini.path().
    qmktest::TempIni ini;
    qmktest::TempFolder temp;
    QString folder;
    // Records every message box the code under test shows and answers from the queue filled by
    // pushAnswer.
    ui::ScriptedDialogs dialogs;
    dbf::Table groups;
};

// Expected texts are compared exactly, so any change in wording fails these tests.
const QString kBlank = QStringLiteral("The Account Group name cannot be blank.");
const QString kLetters = QStringLiteral(
    "The Account Group name can contain only alphabetical characters - no spaces, numbers or other characters.");
const QString kTemplatePrefix = QStringLiteral("The Account Group name cannot be \"Account Groups\".");
const QString kTooLong = QStringLiteral("The Account Group name cannot be longer than 40 characters.");
const QString kSystem = QStringLiteral("This group is used by the system and cannot be deleted.");
const QString kRefused = QStringLiteral("You do not have the required access level for this option.");

// Each case breaks one rule, and nameProblem returns only the first fault it finds, or an empty
// string when the name passes. Digits, spaces, hyphens, apostrophes and the accented letter all
// count as non-alphabetical. "aCCOUNTgROUPS" is all letters but matches the reserved name
// regardless of case. A 40-letter name passes while 41 letters fails.
TEST_F(AccountGroupOpsTest, NameTestGivesOneMessagePerFaultInItsOrder)
{
    const struct
    {
        QString name;
        QString message;
    } cases[] = {
        {QString(), kBlank},
        {QStringLiteral("Group1"), kLetters},
        {QStringLiteral("Two Words"), kLetters},
        {QStringLiteral("Smith-Jones"), kLetters},
        {QStringLiteral("O'Brien"), kLetters},
        {QStringLiteral("Caf\u00e9"), kLetters},
        {QStringLiteral("aCCOUNTgROUPS"), kTemplatePrefix},
        {QString(41, QLatin1Char('a')), kTooLong},
        {QString(40, QLatin1Char('a')), QString()},
        {QStringLiteral("Claims"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(AccountGroupOps::nameProblem(c.name), c.message);
    }
}

TEST_F(AccountGroupOpsTest, NewGroupGetsTemplateTablesAndARowAfterTheLastInNameOrder)
{
    ASSERT_TRUE(AccountGroupOps::createGroup(groups, QStringLiteral("Claims")));
    // A successful creation shows no message at all.
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_EQ(groups.text(QStringLiteral("ACTGRPNAME")), QStringLiteral("Claims"))
        << "the cursor is on the new row";

    for (const auto &t : kTemplates) {
        SCOPED_TRACE(t[1].toStdString());
        EXPECT_EQ(fileBytes(folder + QStringLiteral("Claims") + t[1]), fileBytes(folder + t[0]));
    }
    EXPECT_EQ(existingFiles(QStringLiteral("Claims")).size(), 7) << "no index is copied";

    // Fresh tables read the new row and the configuration from disk. The group's HEADER and FOOTER
    // memos are copied from config.dbf, and that HEADER is checked to be non-empty so the
    // comparison means something.
    dbf::Table row, config;
    row.open(folder + QStringLiteral("AccountGroups.dbf"));
    row.setCurrentTag(QStringLiteral("ACTGRPNAME"));
    ASSERT_TRUE(row.findKey({QStringLiteral("Claims")}));
    config.open(folder + QStringLiteral("config.dbf"));
    // "Working" (order 1) is last in name order, so the new group shares "Resolved"'s number 2.
    EXPECT_EQ(row.integer(QStringLiteral("ACTGRPORD")), 2);
    EXPECT_FALSE(row.boolean(QStringLiteral("ACTGRPDFLT")));
    EXPECT_TRUE(row.boolean(QStringLiteral("DEFPROVIDE")));
    EXPECT_TRUE(row.boolean(QStringLiteral("DEFLETTER")));
    EXPECT_FALSE(config.memoBytes(QStringLiteral("HEADER")).isEmpty());
    EXPECT_EQ(row.memoBytes(QStringLiteral("HEADER")), config.memoBytes(QStringLiteral("HEADER")));
    EXPECT_EQ(row.memoBytes(QStringLiteral("FOOTER")), config.memoBytes(QStringLiteral("FOOTER")));
    // NAME and MARGINT are left null rather than filled in from the configuration.
    EXPECT_TRUE(row.isNull(QStringLiteral("NAME")));
    EXPECT_TRUE(row.isNull(QStringLiteral("MARGINT")));

    // Now "Zeta" is still after "Working" ... and the next one after "Zeta".
    ASSERT_TRUE(AccountGroupOps::createGroup(groups, QStringLiteral("Zeta")));
    // A new group's order is one more than that of the group last in name order. Working (1) is
    // last, so Claims gets 2, and Zeta, still after Working, also gets 2. Zulu comes after Zeta
    // (2), so it gets 3.
    ASSERT_TRUE(AccountGroupOps::createGroup(groups, QStringLiteral("Zulu")));
    // The row table was opened before Zeta and Zulu were appended through the fixture cursor, so
    // it must refresh to see them.
    row.refresh();
    ASSERT_TRUE(row.findKey({QStringLiteral("Zeta")}));
    EXPECT_EQ(row.integer(QStringLiteral("ACTGRPORD")), 2);
    ASSERT_TRUE(row.findKey({QStringLiteral("Zulu")}));
    EXPECT_EQ(row.integer(QStringLiteral("ACTGRPORD")), 3);
}

// Without config.dbf the group is still created: one "Unable to open" message is shown, the
// open-failure flag is raised, HEADER stays null, and the seven template files are still copied.
TEST_F(AccountGroupOpsTest, GroupIsMadeWithoutHeaderWhenTheConfigurationCannotBeOpened)
{
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("config.dbf")));
    ASSERT_TRUE(AccountGroupOps::createGroup(groups, QStringLiteral("Claims")));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts().first().startsWith(QStringLiteral("Unable to open the file: ")));
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    EXPECT_TRUE(groups.isNull(QStringLiteral("HEADER")));
    EXPECT_EQ(existingFiles(QStringLiteral("Claims")).size(), 7);
}

// A name is refused when any row or any group file already uses it, compared without regard to
// case. "Stale" is refused because of a lone stale_Letters.dbf, and "ghost" because of a row whose
// files are gone.
TEST_F(AccountGroupOpsTest, RefusedNamesAddNothing)
{
    // What another group left behind is never taken over or overwritten.
    QFile stale(folder + QStringLiteral("stale_Letters.dbf"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("kept as it is");
    stale.close();
    appendRow(QStringLiteral("Ghost")); // a row whose files are gone
    const QString exists = AccountGroupOps::alreadyExistsMessage();
    const struct
    {
        QString name;
        QString message;
    } cases[] = {
        {QString(), kBlank},
        {QStringLiteral("123"), kLetters},
        {QStringLiteral("Two Words"), kLetters},
        {QString(41, QLatin1Char('x')), kTooLong},
        {QStringLiteral("AccountGroups"), kTemplatePrefix},
        {QStringLiteral("Working"), exists},
        {QStringLiteral("working"), exists},
        {QStringLiteral("RESOLVED"), exists},
        {QStringLiteral("Stale"), exists},
        {QStringLiteral("ghost"), exists},
    };
    // Snapshots are taken once, so a refused case that changed a row or a file fails its own check
    // and every later case too.
    const QStringList rowsBefore = rowNames();
    const QStringList filesBefore = folderFiles();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        dialogs.clear();
        EXPECT_FALSE(AccountGroupOps::createGroup(groups, c.name));
        EXPECT_EQ(dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(rowNames(), rowsBefore);
        EXPECT_EQ(folderFiles(), filesBefore);
    }
    EXPECT_EQ(fileBytes(folder + QStringLiteral("stale_Letters.dbf")), QByteArray("kept as it is"));
}

TEST_F(AccountGroupOpsTest, DeletingAGroupRemovesItsTwelveFilesAndItsRow)
{
    makeOpenedGroup(QStringLiteral("Claims"));
    const QStringList workingFiles = existingFiles(QStringLiteral("Working"));
    // The cursor is switched away from name order so that the last check shows deleteGroup gives
    // back the tag it found.
    groups.setCurrentTag(QStringLiteral("ACTGRPORD"));
    dialogs.pushAnswer(ui::Answer::Yes);

    // The single Yes answers the confirmation. The twelve Claims files and its row go, while the
    // two installed groups and Working's files stay as they were.
    EXPECT_EQ(AccountGroupOps::deleteGroup(QStringLiteral("Claims"), groups, {}), Outcome::Deleted);

    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("Delete Account Group Titled, Claims?")});
    EXPECT_EQ(dialogs.calls().front().buttons, ui::Buttons::YesNoCancel);
    EXPECT_TRUE(existingFiles(QStringLiteral("Claims")).isEmpty())
        << existingFiles("Claims").join(",").toStdString();
    EXPECT_FALSE(rowNames().contains(QStringLiteral("Claims")));
    EXPECT_EQ(rowNames().size(), 2);
    EXPECT_EQ(existingFiles(QStringLiteral("Working")), workingFiles);
    EXPECT_EQ(groups.currentTag(), QStringLiteral("ACTGRPORD")) << "the caller's order is kept";
}

// Each case leaves the groups untouched. The expected messages also fix the order of the checks:
// system group, then open window, then access level, each refusing before any confirmation is
// asked. An empty name returns without any message.
TEST_F(AccountGroupOpsTest, DeletionIsRefusedOrCancelledWithoutTouchingAnything)
{
    makeOpenedGroup(QStringLiteral("Claims"));
    const QString mustClose =
        QStringLiteral("You must first close the Claims Account Group name before it can be deleted.");
    const QString confirm = QStringLiteral("Delete Account Group Titled, Claims?");
    const struct
    {
        QString name;
        QStringList openWindows;
        int level;
        std::optional<ui::Answer> answer;
        QStringList messages;
    } cases[] = {
        {QStringLiteral("Working"), {}, 10, {}, {kSystem}},
        {QStringLiteral("Resolved"), {}, 10, {}, {kSystem}},
        {QStringLiteral("Claims"), {QStringLiteral("Working"), QStringLiteral("Claims")}, 10, {}, {mustClose}},
        {QStringLiteral("Claims"), {}, 10, ui::Answer::No, {confirm}},
        {QStringLiteral("Claims"), {}, 10, ui::Answer::Cancel, {confirm}},
        {QStringLiteral("Claims"), {}, 1, {}, {kRefused}},
        {QString(), {}, 10, {}, {}},
    };
    const QStringList rowsBefore = rowNames();
    const QStringList filesBefore = folderFiles();
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + QStringLiteral(" level ") + QString::number(c.level)).toStdString());
        dialogs.clear();
        // The user is set in each case because the level varies: 10 passes the access check and 1
        // is refused.
        qmk::appState().setCurrentUser(QStringLiteral("001"), c.level, QStringLiteral("Clerk"), QString());
        if (c.answer)
            dialogs.pushAnswer(*c.answer);
        EXPECT_EQ(AccountGroupOps::deleteGroup(c.name, groups, c.openWindows), Outcome::NotDeleted);
        EXPECT_EQ(dialogs.messageTexts(), c.messages);
        EXPECT_EQ(rowNames(), rowsBefore);
        EXPECT_EQ(folderFiles(), filesBefore);
    }
}

// The system-group check matches the name exactly, so a row named "working" is deleted like any
// other. The files that exist for "Working" belong to the system group and must survive.
TEST_F(AccountGroupOpsTest, GroupWhoseNameDiffersFromASystemGroupOnlyInCaseLosesItsRowOnly)
{
    appendRow(QStringLiteral("working"));
    const QStringList workingFiles = existingFiles(QStringLiteral("Working"));
    ASSERT_FALSE(workingFiles.isEmpty());
    dialogs.pushAnswer(ui::Answer::Yes);

    EXPECT_EQ(AccountGroupOps::deleteGroup(QStringLiteral("working"), groups, {}), Outcome::Deleted);

    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("Working"), QStringLiteral("Resolved")}));
    EXPECT_EQ(existingFiles(QStringLiteral("Working")), workingFiles) << "those are the system group's tables";
}

// When a group's files are already gone, deletion asks only for confirmation and removes the row
// without reporting the absent files.
TEST_F(AccountGroupOpsTest, GroupWhoseFilesAreGoneLosesItsRowWithoutAMessage)
{
    appendRow(QStringLiteral("Gone"));
    dialogs.pushAnswer(ui::Answer::Yes);
    EXPECT_EQ(AccountGroupOps::deleteGroup(QStringLiteral("Gone"), groups, {}), Outcome::Deleted);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("Delete Account Group Titled, Gone?")});
    EXPECT_FALSE(rowNames().contains(QStringLiteral("Gone")));
}

// A second cursor editing the Claims row makes deleteGroup refuse with inUseMessage. It leaves all
// twelve files and the row, and puts the fixture cursor back in Browse state.
TEST_F(AccountGroupOpsTest, GroupWhoseRowIsBeingChangedElsewhereIsNotDeleted)
{
    makeOpenedGroup(QStringLiteral("Claims"));
    dbf::Table other;
    other.open(folder + QStringLiteral("AccountGroups.dbf"));
    other.setCurrentTag(QStringLiteral("ACTGRPNAME"));
    ASSERT_TRUE(other.findKey({QStringLiteral("Claims")}));
    other.edit();
    dialogs.pushAnswer(ui::Answer::Yes);

    EXPECT_EQ(AccountGroupOps::deleteGroup(QStringLiteral("Claims"), groups, {}), Outcome::NotDeleted);

    EXPECT_EQ(dialogs.lastMessage()->text, AccountGroupOps::inUseMessage(QStringLiteral("Claims")));
    EXPECT_EQ(existingFiles(QStringLiteral("Claims")).size(), 12);
    EXPECT_TRUE(rowNames().contains(QStringLiteral("Claims")));
    EXPECT_EQ(groups.state(), dbf::Table::State::Browse);
}

// Another workstation with one of the group's tables open: the deletion is refused as a whole,
// and goes through once that workstation has closed it.
TEST_F(AccountGroupOpsTest, GroupOpenOnAnotherWorkstationIsNotDeleted)
{
    // groups_holder is a helper program built next to the tests. It opens the table given on its
    // command line, writes to stdout once it holds it, and finishes after its stdin is closed.
    const QString holder = QCoreApplication::applicationDirPath() + QStringLiteral("/groups_holder/groups_holder");
    if (!QFileInfo::exists(holder))
        GTEST_SKIP() << "groups_holder is not built";
    makeOpenedGroup(QStringLiteral("Claims"));
    QProcess other;
    other.start(holder, {folder + QStringLiteral("Claims_Notes.dbf")});
    ASSERT_TRUE(other.waitForReadyRead(10000)) << other.readAllStandardError().toStdString();
    dialogs.pushAnswer(ui::Answer::Yes);

    EXPECT_EQ(AccountGroupOps::deleteGroup(QStringLiteral("Claims"), groups, {}), Outcome::NotDeleted);

    EXPECT_EQ(dialogs.lastMessage()->text, AccountGroupOps::inUseMessage(QStringLiteral("Claims")));
    EXPECT_EQ(existingFiles(QStringLiteral("Claims")).size(), 12);
    EXPECT_TRUE(rowNames().contains(QStringLiteral("Claims")));
    dbf::Table accounts;
    // Opening Claims_Accounts.dbf without an exception shows that the refused deletion let go of
    // every table it had taken.
    EXPECT_NO_THROW(accounts.open(folder + QStringLiteral("Claims_Accounts.dbf"), true))
        << "the tables taken for the test are all given back";
    accounts.close();

    // Closing the helper's stdin ends it, and the same deletion then succeeds.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(10000));
    dialogs.clear();
    dialogs.pushAnswer(ui::Answer::Yes);
    EXPECT_EQ(AccountGroupOps::deleteGroup(QStringLiteral("Claims"), groups, {}), Outcome::Deleted);
    EXPECT_TRUE(existingFiles(QStringLiteral("Claims")).isEmpty());
}

// The maintenance window inside an MDI area, as the main window shows it.
class AccountGroupsWindowTest : public AccountGroupOpsTest
{
protected:
    // The area is shown so that sub-windows become visible and their modal dialogs run.
    void SetUp() override
    {
        AccountGroupOpsTest::SetUp();
        area.resize(800, 600);
        area.show();
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        // Clearing the opener keeps a test's lambda, which captures that test's locals, from being
        // called after the test ends.
        qmk::EditorGateway::setOpener({});
        AccountGroupOpsTest::TearDown();
    }

    void openWindow()
    {
        // The sub-window takes ownership of the window, and TearDown's closeAllSubWindows disposes
        // of it.
        window = new accounts::TFrmAccountGroups;
        area.addSubWindow(window)->show();
    }
    QTableView *grid() const { return named<QTableView>(window, "DBGrid1"); }
    QPushButton *button(const char *name) const { return named<QPushButton>(window, name); }
    QStringList gridNames() const
    {
        QStringList names;
        const QAbstractItemModel *m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString();
        return names;
    }
    void selectGroup(const QString &name)
    {
        // Rows are looked up by the names the grid shows, so the test fails here if the group is
        // not listed.
        const int row = int(gridNames().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        grid()->setCurrentIndex(grid()->model()->index(row, 0));
    }
    // Runs the handler on the next modal dialog, then closes it if the handler did not.
    void onModal(std::function<void(QWidget *)> handler)
    {
        qmktest::whenModalMatches([](QWidget *) { return true; },
                                  [handler](QWidget *modal) {
                                      handler(modal);
                                      if (auto *d = qobject_cast<QDialog *>(modal); d && d->isVisible())
                                          d->reject();
                                  });
    }
    // A fresh cursor placed on the row by name reads what the window has saved to disk.
    std::unique_ptr<dbf::Table> groupRow(const QString &name)
    {
        auto row = std::make_unique<dbf::Table>();
        row->open(folder + QStringLiteral("AccountGroups.dbf"));
        row->setCurrentTag(QStringLiteral("ACTGRPNAME"));
        EXPECT_TRUE(row->findKey({name}));
        return row;
    }

    QMdiArea area;
    accounts::TFrmAccountGroups *window = nullptr;
};

TEST_F(AccountGroupsWindowTest, ListsTheGroupsInNameOrder)
{
    openWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Maintain Account Groups"));
    // Resolved sorts before Working by name, the reverse of their record order in rowNames.
    EXPECT_EQ(gridNames(), (QStringList{QStringLiteral("Resolved"), QStringLiteral("Working")}));
    const QAbstractItemModel *m = grid()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Group Name"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
    EXPECT_TRUE(button("BtnDelete")->isEnabled());
    EXPECT_TRUE(button("BtnProperties")->isEnabled());
}

TEST_F(AccountGroupsWindowTest, NewGroupFromTheWindowAddsRowFilesAndTreeNode)
{
    openWindow();
    QSignalSpy added(window, &accounts::TFrmAccountGroups::groupAdded);
    bool sawDialog = false;
    onModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<accounts::TFrmNewGroup *>(modal);
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create New Account Group"));
        // The name is typed with spaces around it; the dialog trims them, so the signal, grid and
        // files all use "Claims".
        QTest::keyClicks(named<QLineEdit>(dialog, "Edit1"), QStringLiteral(" Claims "));
        named<QPushButton>(dialog, "BtnOK")->click();
    });
    button("BtnNew")->click();

    EXPECT_TRUE(sawDialog);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), QStringLiteral("Claims"));
    EXPECT_EQ(gridNames(),
              (QStringList{QStringLiteral("Claims"), QStringLiteral("Resolved"), QStringLiteral("Working")}));
    EXPECT_EQ(grid()->currentIndex().row(), 0) << "the new group is the current row";
    // The group has only been created, not opened, so just the seven template files exist.
    EXPECT_EQ(existingFiles(QStringLiteral("Claims")).size(), 7);
}

TEST_F(AccountGroupsWindowTest, NewGroupDialogStaysOpenUntilTheNamePasses)
{
    // The dialog is used without exec, so clicking OK only sets its result, which is checked
    // directly.
    accounts::TFrmNewGroup dialog;
    QLineEdit *name = named<QLineEdit>(dialog, "Edit1");
    QPushButton *ok = named<QPushButton>(dialog, "BtnOK");
    EXPECT_EQ(name->maxLength(), 40);
    const struct
    {
        QString typed;
        QString shown;
        QString message;
    } cases[] = {
        {QStringLiteral("   "), QString(), kBlank},
        {QStringLiteral(" ab cd "), QStringLiteral("ab cd"), kLetters},
        {QStringLiteral("AccountGroups"), QStringLiteral("AccountGroups"), kTemplatePrefix},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        // The result is reset in each case so that an earlier acceptance cannot make a refused
        // name look accepted.
        dialog.setResult(0);
        name->setText(c.typed);
        ok->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList{c.message});
        // The field is shown trimmed after a refusal; for example, "   " becomes empty and is
        // refused as blank.
        EXPECT_EQ(name->text(), c.shown);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    dialogs.clear();
    name->setText(QStringLiteral("  Claims"));
    ok->click();
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.groupName(), QStringLiteral("Claims"));
}

TEST_F(AccountGroupsWindowTest, DeleteFromTheWindowIsRefusedWhileTheGroupIsOpenThenDeletes)
{
    makeOpenedGroup(QStringLiteral("Claims"));
    auto *groupWindow = new QWidget;
    // A sub-window whose object name is FrmAccounts and whose title is the group's name counts as
    // that group being open.
    groupWindow->setObjectName(QStringLiteral("FrmAccounts"));
    groupWindow->setWindowTitle(QStringLiteral("Claims"));
    QMdiSubWindow *groupFrame = area.addSubWindow(groupWindow);
    groupFrame->show();
    openWindow();
    QSignalSpy deleted(window, &accounts::TFrmAccountGroups::groupDeleted);

    selectGroup(QStringLiteral("Claims"));
    button("BtnDelete")->click();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{
                  QStringLiteral("You must first close the Claims Account Group name before it can be deleted.")});
    EXPECT_EQ(deleted.count(), 0);

    // Removing the group's window clears the refusal, so the second attempt meets only the
    // confirmation.
    delete groupFrame;
    dialogs.clear();
    dialogs.pushAnswer(ui::Answer::Yes);
    selectGroup(QStringLiteral("Claims"));
    button("BtnDelete")->click();
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toString(), QStringLiteral("Claims"));
    EXPECT_EQ(gridNames(), (QStringList{QStringLiteral("Resolved"), QStringLiteral("Working")}));
    EXPECT_TRUE(existingFiles(QStringLiteral("Claims")).isEmpty());
}

TEST_F(AccountGroupsWindowTest, PropertiesAreSavedWithOkAndDroppedWithCancel)
{
    openWindow();
    qmk::EditorRequest seen;
    // The opener writes and posts the memo on the table it was handed, as a real editor would.
    // Only the request's mode, field and caption are checked afterwards.
    qmk::EditorGateway::setOpener([&](const qmk::EditorRequest &request) {
        seen = request;
        request.table->setMemo(request.field, QStringLiteral("{\\rtf1 Group letterhead}"));
        request.table->post();
        return qmk::EditorResult{true, false, QStringLiteral("Group letterhead")};
    });
    selectGroup(QStringLiteral("Working"));
    onModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<accounts::TFrmGroupProperties *>(modal);
        ASSERT_NE(dialog, nullptr);
        const QGroupBox *provider = named<QGroupBox>(dialog, "GroupBox1");
        QPushButton *header = named<QPushButton>(dialog, "BtnHeader");
        QLineEdit *description = named<QLineEdit>(dialog, "DBEdit11");
        EXPECT_EQ(named<QLineEdit>(dialog, "DBEdit10")->text(), QStringLiteral("Working"));
        // While a "default" box is checked its section is disabled, and clicking the box enables
        // the section for editing.
        EXPECT_FALSE(provider->isEnabled()) << "the default provider is used";
        EXPECT_FALSE(header->isEnabled()) << "the default letter settings are used";
        description->selectAll();
        QTest::keyClicks(description, QStringLiteral("Claims being appealed"));
        named<QCheckBox>(dialog, "CkBxDefaultProvider")->click();
        EXPECT_TRUE(provider->isEnabled());
        QTest::keyClicks(named<QLineEdit>(dialog, "DBEdit1"), QStringLiteral("Dr Grey"));
        named<QCheckBox>(dialog, "CkBxDefaultLetter")->click();
        ASSERT_TRUE(header->isEnabled());
        auto *top = named<QLineEdit>(dialog, "DBEdit28");
        top->selectAll();
        QTest::keyClicks(top, QStringLiteral("1.5x"));
        header->click();
        named<QPushButton>(dialog, "BtnOk")->click();
    });
    button("BtnProperties")->click();

    EXPECT_EQ(seen.mode, qmk::EditorMode::HeaderFooter);
    EXPECT_EQ(seen.field, QStringLiteral("HEADER"));
    EXPECT_EQ(seen.caption, QStringLiteral("Header Detail"));
    auto row = groupRow(QStringLiteral("Working"));
    EXPECT_EQ(row->text(QStringLiteral("ACTGRPDESC")), QStringLiteral("Claims being appealed"));
    EXPECT_EQ(row->text(QStringLiteral("NAME")), QStringLiteral("Dr Grey"));
    EXPECT_FALSE(row->boolean(QStringLiteral("DEFPROVIDE")));
    EXPECT_FALSE(row->boolean(QStringLiteral("DEFLETTER")));
    // The margin field accepts only the number, so typing "1.5x" saves 1.5.
    EXPECT_DOUBLE_EQ(row->number(QStringLiteral("MARGINT")), 1.5) << "the x is refused";
    EXPECT_EQ(row->memo(QStringLiteral("HEADER")), QStringLiteral("{\\rtf1 Group letterhead}"));
    EXPECT_EQ(gridNames(), (QStringList{QStringLiteral("Resolved"), QStringLiteral("Working")}));
    // The grid shows the saved description without the window being reopened.
    EXPECT_EQ(grid()->model()->index(1, 1).data().toString(), QStringLiteral("Claims being appealed"));

    // Cancel must drop the edit to the description and release the row lock that the dialog took.
    selectGroup(QStringLiteral("Resolved"));
    const QString before = groupRow(QStringLiteral("Resolved"))->text(QStringLiteral("ACTGRPDESC"));
    onModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<accounts::TFrmGroupProperties *>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(named<QLineEdit>(dialog, "DBEdit11"), QStringLiteral(" changed"));
        named<QPushButton>(dialog, "BtnCancel")->click();
    });
    button("BtnProperties")->click();
    auto resolved = groupRow(QStringLiteral("Resolved"));
    EXPECT_EQ(resolved->text(QStringLiteral("ACTGRPDESC")), before);
    EXPECT_FALSE(resolved->isRecordLocked()) << "the row's lock went with the cancel";
}

TEST_F(AccountGroupsWindowTest, PropertiesOfAGroupChangedElsewhereCannotBeChanged)
{
    // Another cursor holding the Working row in edit makes the dialog show a message at the first
    // keystroke and turn the field read-only, so the text stays as stored.
    auto other = groupRow(QStringLiteral("Working"));
    other->edit();
    accounts::TFrmGroupProperties dialog;
    ASSERT_TRUE(dialog.showRowOf(*other));
    QLineEdit *description = named<QLineEdit>(dialog, "DBEdit11");
    QTest::keyClicks(description, QStringLiteral("x"));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts().first().contains(QStringLiteral("another workstation")));
    EXPECT_TRUE(description->isReadOnly());
    EXPECT_EQ(description->text(), groupRow(QStringLiteral("Working"))->text(QStringLiteral("ACTGRPDESC")));
    other->cancel();
}

TEST_F(AccountGroupsWindowTest, LowLevelUserIsRefusedEveryCommand)
{
    makeOpenedGroup(QStringLiteral("Claims"));
    openWindow();
    qmk::appState().setCurrentUser(QStringLiteral("001"), 1, QStringLiteral("Clerk"), QString());
    const QStringList filesBefore = folderFiles();
    for (const char *command : {"BtnNew", "BtnDelete", "BtnProperties"}) {
        SCOPED_TRACE(command);
        dialogs.clear();
        // A watch of this case's own, ended with it, so it never meets a later case's dialog.
        bool dialogShown = false;
        const qmktest::ScopedModalWatch watch = qmktest::whenModal<QWidget>([&](QWidget *modal) {
            dialogShown = true;
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
        });
        selectGroup(QStringLiteral("Claims"));
        button(command)->click();
        // The short wait lets any dialog the click might have queued appear while the watch is
        // still active.
        QTest::qWait(30);
        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(dialogs.messageTexts(), QStringList{kRefused});
        EXPECT_EQ(folderFiles(), filesBefore);
        // Three rows means the two installed groups plus Claims, so no command added or removed a
        // row.
        EXPECT_EQ(rowNames().size(), 3);
    }
}

TEST_F(AccountGroupsWindowTest, WindowClosesWhenItsTableCannotBeOpenedAndKeepsNoPlacement)
{
    groups.close();
    ASSERT_TRUE(
        QFile::rename(folder + QStringLiteral("AccountGroups.dbf"), folder + QStringLiteral("Groups.old")));
    openWindow();
    QPointer<accounts::TFrmAccountGroups> alive = window;
    // Polls for up to 50 × 10 ms and stops as soon as the window has destroyed itself.
    for (int i = 0; i < 50 && alive; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(alive.isNull()) << "the window closed itself";
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("Unable to open the file: ") + folder
                          + QStringLiteral("AccountGroups.dbf\nthe table file does not exist")});
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    QFile saved(ini.path());
    // A window that never opened writes no placement entry to the settings file.
    EXPECT_FALSE(saved.open(QIODevice::ReadOnly) && saved.readAll().contains("FrmAccountGroups"));
}

TEST_F(AccountGroupsWindowTest, PlacementIsKeptBetweenOpenings)
{
    openWindow();
    QWidget *frame = window->parentWidget();
    frame->setGeometry(30, 40, 500, 360);
    button("BtnClose")->click();
    // Letting the event loop run once allows the closed sub-window to go away before the area is
    // checked.
    QTest::qWait(0);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    openWindow();
    EXPECT_EQ(window->parentWidget()->geometry(), QRect(30, 40, 500, 360));
    // The button keeps 87 pixels from the right edge and the grid leaves 76 pixels of height, so
    // both follow the restored size.
    EXPECT_EQ(button("BtnClose")->x(), window->width() - 87);
    EXPECT_EQ(grid()->height(), window->height() - 76);
}

} // namespace
