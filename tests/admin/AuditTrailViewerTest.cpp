/*
 * Tests of the user audit trail viewer window. Each test starts from a reset app state with a
 * temporary data folder that holds an empty PatientTracking.dbf built from the catalogue layout.
 * It also fixes today at 2 March 2026 and makes user 007 (Pat) current in group Working. Entries
 * are written through AuditTrail::WriteAuditTrail before the viewer opens. The viewer's modal
 * dialogs are driven from whenModal callbacks registered before the menu action that opens them.
 * Messages, file pickers and opened documents go through ScriptedDialogs, which records each call
 * and hands back answers and file names queued beforehand.
 */
#include "admin/TFrmAuditTrail.h"
#include "core/AppState.h"
#include "core/AuditTrail.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"

#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the next modal dialog as soon as it is up.
void whenModal(std::function<void(QWidget *)> act)
{
    // The callback receives whatever widget goes modal next, so it must be registered before the
    // call that opens the dialog, because that call blocks until the dialog closes.
    qmktest::whenModal<QWidget>(act);
}

// ASSERT_NE in a void helper returns only from this helper, so a missing button records a failure
// while the calling test goes on.
void click(QWidget *dialog, const char *button)
{
    auto *b = qmktest::named<QPushButton>(dialog, button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

class AuditTrailViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state is reset first, so that a data folder, user or group left by an earlier test
        // cannot leak into the entries written here.
        qmk::appState().reset();
        qmk::appState().setDataFolder(mDir.path());
        qmk::appState().setCurrentUser(QStringLiteral("007"), 10, QStringLiteral("Pat"), QString());
        qmk::appState().setCurrentGroupName(QStringLiteral("Working"));
        // Fixing today makes the dates in the entries, in the export and in the purge dialog's
        // default predictable.
        qmk::Clock::setToday(QDate(2026, 3, 2));
        const auto &layout = qmk::TableCatalogue::instance().table(QStringLiteral("PatientTracking.dbf"));
        dbf::Table::create(mDir.file("PatientTracking.dbf"), layout.fields, layout.tags);
    }
    void TearDown() override
    {
        // mViewer is a QPointer, so if the viewer was already destroyed this deletes null and does
        // nothing; the viewer goes before the shared tables are closed.
        delete mViewer;
        qmk::SharedTables::instance().closeAll();
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    admin::TFrmAuditTrail *openViewer()
    {
        // The pointer is kept in mViewer so that TearDown deletes the viewer whether or not the
        // test ends early.
        mViewer = new admin::TFrmAuditTrail;
        mViewer->show();
        return mViewer;
    }

    qmktest::TempIni mIni;
    qmktest::TempFolder mDir;
    ui::ScriptedDialogs mDialogs;
    // A QPointer becomes null when its object is destroyed elsewhere, which keeps TearDown from
    // deleting a freed viewer.
    QPointer<admin::TFrmAuditTrail> mViewer;
};

TEST_F(AuditTrailViewer, ListsWhatWasWrittenAndExportsItAsText)
{
    // Type 2 is exported as "Record Viewed". The first entry is written as user 007 and the second
    // as user 003, after the user is switched.
    ASSERT_TRUE(qmk::AuditTrail::WriteAuditTrail(2, "A-1"));
    qmk::appState().setCurrentUser(QStringLiteral("003"), 10, QStringLiteral("Lee"), QString());
    ASSERT_TRUE(qmk::AuditTrail::WriteAuditTrail(2, "B-2"));

    admin::TFrmAuditTrail *v = openViewer();
    EXPECT_EQ(v->objectName(), "FrmAuditTrail");
    EXPECT_EQ(v->windowTitle(), "User Audit Trail Log");
    ASSERT_NE(v->model(), nullptr);
    // The grid is sorted by user number, so B-2 by user 003 comes before A-1 by user 007.
    ASSERT_EQ(v->model()->rowCount(), 2);
    // By user number.
    EXPECT_EQ(v->model()->data(v->model()->index(0, 2)).toString(), "B-2");

    const QString path = mDir.file("out.txt");
    // Passing true as the last argument leads to exactly one Document call naming the exported
    // file.
    ASSERT_TRUE(v->exportTo(path, qmk::AuditExport::Format::Text, true));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The header, then B-2 and A-1 in grid order; splitting on LF leaves CR on each piece and an
    // empty fourth piece after the final LF.
    ASSERT_EQ(lines.size(), 4); // three lines, each ending with CR LF
    EXPECT_EQ(lines[0], "\"User\",\"Date\",\"Account No.\",\"Type\",\"Account Group\",\"Description\"\r");
    // Built with the app's own date formatter, so the expectation follows whatever format
    // DateFormat uses.
    const QString today = qmk::DateFormat::formatDate(QDate(2026, 3, 2));
    EXPECT_TRUE(lines[1].startsWith(("\"003\",\"" + today + "\",\"B-2\",\"Record Viewed\",\"Working\"").toUtf8()));
    EXPECT_TRUE(lines[3].isEmpty());
    const auto docs = mDialogs.calls(ui::DialogCall::Kind::Document);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].text, path);
}

TEST_F(AuditTrailViewer, ExportDialogWantsAFileNameAndTheTypesExtension)
{
    admin::TFrmAuditTrail *v = openViewer();
    const QString chosen = mDir.file("Report");
    // Queued for the Save picker that BtnBrowse opens.
    mDialogs.pushFileName(chosen);
    bool checked = false;
    whenModal([&](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Export Grid Data");
        // OK with an empty file name shows a message and leaves the dialog open.
        click(dialog, "BtnOK"); // no file name yet: a message, the dialog stays
        EXPECT_TRUE(dialog->isVisible());
        qmktest::named<QRadioButton>(dialog, "RbHtml")->setChecked(true);
        click(dialog, "BtnBrowse");
        // The browse result gets the extension of the chosen type, here .html because RbHtml was
        // checked first.
        EXPECT_EQ(qmktest::named<QLineEdit>(dialog, "EdFileName")->text(), chosen + ".html");
        // With CbOpenFile unchecked, the export is written but no document is opened, as the final
        // line expects.
        qmktest::named<QCheckBox>(dialog, "CbOpenFile")->setChecked(false);
        click(dialog, "BtnOK");
        checked = true;
    });
    qmktest::named<QAction>(v, "ExportAuditTrail1")->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(mDialogs.messageTexts(), QStringList{"Please select a file name to export to."});
    const auto pickers = mDialogs.calls(ui::DialogCall::Kind::SaveFile);
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0].title, "Select Export File Name");
    // The picker starts in the data folder with GridData plus the extension of the selected type.
    EXPECT_EQ(pickers[0].text, mDir.path() + "GridData.html");
    EXPECT_TRUE(QFile::exists(chosen + ".html"));
    EXPECT_TRUE(mDialogs.calls(ui::DialogCall::Kind::Document).empty());
}

TEST_F(AuditTrailViewer, PurgeDialogKeepsTheChosenDaysEntries)
{
    for (const QDate &d : {QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 2)}) {
        // The clock is moved for each write so that each entry carries its own day; the ISO date
        // in the account field tells the rows apart.
        qmk::Clock::setToday(d);
        ASSERT_TRUE(qmk::AuditTrail::WriteAuditTrail(2, d.toString(Qt::ISODate)));
    }
    admin::TFrmAuditTrail *v = openViewer();
    ASSERT_EQ(v->model()->rowCount(), 3);
    whenModal([&](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Delete Audit Trail Records");
        auto *date = qmktest::named<QLineEdit>(dialog, "DtpPriorTo");
        EXPECT_TRUE(date->isEnabled());
        EXPECT_EQ(date->text(), qmk::DateFormat::formatDate(QDate(2026, 3, 2))); // today
        // What cannot be read is refused, naming the box, and the dialog stays.
        date->selectAll();
        // 30 February does not exist, so the date cannot be read and OK is refused with a message
        // naming the box.
        QTest::keyClicks(date, "2/30/2026");
        click(dialog, "BtnOK");
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_FALSE(mDialogs.messageTexts().isEmpty());
        EXPECT_TRUE(mDialogs.messageTexts().last().contains("Delete All Audit Trail Records Prior to"))
            << mDialogs.messageTexts().last().toStdString();
        // Typed without separators, as the user types it.
        date->selectAll();
        // The app's own rendering of 28 February 2026 with every non-digit removed, as a user
        // types it without separators.
        QTest::keyClicks(date,
                         qmk::DateFormat::formatDate(QDate(2026, 2, 28)).remove(QRegularExpression("[^0-9]")));
        click(dialog, "BtnOK");
    });
    qmktest::named<QAction>(v, "DeleteAuditTrailRecords1")->trigger();
    // Three rows become two: only the 27 February entry lies before 28 February, so the chosen day
    // itself is kept.
    ASSERT_EQ(v->model()->rowCount(), 2);

    // Cancel deletes nothing, whatever was chosen.
    whenModal([&](QWidget *dialog) {
        qmktest::named<QRadioButton>(dialog, "RbAll")->setChecked(true);
        // Choosing RbAll disables the date box.
        EXPECT_FALSE(qmktest::named<QLineEdit>(dialog, "DtpPriorTo")->isEnabled());
        click(dialog, "BtnCancel");
    });
    qmktest::named<QAction>(v, "DeleteAuditTrailRecords1")->trigger();
    EXPECT_EQ(v->model()->rowCount(), 2);
}

TEST_F(AuditTrailViewer, CtrlDeleteAsksFirst)
{
    ASSERT_TRUE(qmk::AuditTrail::WriteAuditTrail(2, "A-1"));
    ASSERT_TRUE(qmk::AuditTrail::WriteAuditTrail(2, "A-2"));
    admin::TFrmAuditTrail *v = openViewer();
    auto *grid = qmktest::named<QTableView>(v, "DBGrid1");
    grid->setCurrentIndex(v->model()->index(0, 0));
    // Answers are queued before each call because DeleteCurrentEntry asks "Delete record?" every
    // time; Cancel keeps both rows and Ok removes the current one.
    mDialogs.pushAnswer(ui::Answer::Cancel);
    v->DeleteCurrentEntry();
    EXPECT_EQ(v->model()->rowCount(), 2);
    mDialogs.pushAnswer(ui::Answer::Ok);
    v->DeleteCurrentEntry();
    EXPECT_EQ(v->model()->rowCount(), 1);
    EXPECT_EQ(mDialogs.messageTexts(), (QStringList{"Delete record?", "Delete record?"}));
}

TEST_F(AuditTrailViewer, SettingsDialogWritesTheThreeValuesOnOkOnly)
{
    admin::TFrmAuditTrail *v = openViewer();
    whenModal([&](QWidget *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Audit Trail Settings");
        EXPECT_FALSE(qmktest::named<QCheckBox>(dialog, "CbDisable")->isChecked());
        EXPECT_TRUE(qmktest::named<QCheckBox>(dialog, "CbWarn")->isChecked());
        // The defaults are: writing enabled, warning on, warning size 10000.
        EXPECT_EQ(qmktest::named<QLineEdit>(dialog, "EdWarnSize")->text(), "10000");
        qmktest::named<QCheckBox>(dialog, "CbDisable")->setChecked(true);
        click(dialog, "BtnCancel");
    });
    qmktest::named<QAction>(v, "AuditTrailSettings1")->trigger();
    // After Cancel the whole AT section is absent, not merely left unchanged.
    EXPECT_FALSE(ini::IniFile(qmk::QmkPaths::iniFile()).sectionExists("AT"));

    whenModal([&](QWidget *dialog) {
        qmktest::named<QCheckBox>(dialog, "CbDisable")->setChecked(true);
        qmktest::named<QCheckBox>(dialog, "CbWarn")->setChecked(false);
        qmktest::named<QLineEdit>(dialog, "EdWarnSize")->setText("12abc");
        click(dialog, "BtnOK");
    });
    qmktest::named<QAction>(v, "AuditTrailSettings1")->trigger();
    ini::IniFile ini(qmk::QmkPaths::iniFile());
    EXPECT_EQ(ini.readString("AT", "Status"), "1");
    EXPECT_EQ(ini.readString("AT", "WarnStatus"), "0");
    // The size is stored as typed, "12abc" included, with no number check on OK.
    EXPECT_EQ(ini.readString("AT", "WarnSize"), "12abc");
    // Writing goes on until the next start.
    EXPECT_FALSE(qmk::appState().AuditTrailDisabled);
}

} // namespace
