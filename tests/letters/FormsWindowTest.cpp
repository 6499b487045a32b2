/*
 * Tests the print-forms window against a fresh data folder, with the editor gateway's opener
 * swapped for a recorder. The recorder logs each request and the FORMNAME under the table cursor
 * at that moment. When editText is set, it also saves that text into the requested memo field.
 * Each test opens the window, drives the list and buttons, then checks the recorded requests, the
 * table file as another handle sees it, or the scripted dialog messages. TearDown clears the
 * opener and deletes the window through a QPointer, so a window that has already closed and
 * deleted itself is not deleted again.
 */
#include "letters/TFrmEditor.h"
#include "letters/TFrmForms.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/EditorGateway.h"
#include "core/TableRoutines.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

class FormsWindow : public testing::Test
{
protected:
    // The folder must be valid before it becomes the data folder, and the opener is installed
    // before any window exists so that every click's request is captured.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        useFreshDataFolder(folder);
        qmk::EditorGateway::setOpener([this](const qmk::EditorRequest &r) {
            requests.push_back(r);
            EXPECT_NE(r.table, nullptr);
            // The form name is read at request time, so it shows which row the window had moved
            // the table cursor to before opening the editor.
            names.push_back(r.table->text(QStringLiteral("FORMNAME")));
            qmk::EditorResult result;
            // With no editText this acts as an editor closed without saving, and the default
            // result is returned untouched.
            if (editText.isEmpty())
                return result;
            // An editor that saves: the row is posted with the new text.
            r.table->edit();
            r.table->setMemo(r.field, editText);
            r.table->post();
            result.saved = true;
            return result;
        });
    }
    void TearDown() override
    {
        // The empty opener keeps later code from calling a lambda that captures this destroyed
        // fixture.
        qmk::EditorGateway::setOpener({});
        // If the window already deleted itself, the QPointer is null and deleting it does nothing.
        delete form.data();
    }
    void openWindow()
    {
        form = new letters::TFrmForms;
        form->show();
        // Waiting for exposure lets the mouse clicks that follow reach a visible widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    QListWidget *list() { return qmktest::named<QListWidget>(form, "LBLetters"); }
    QPushButton *button(const char *name) { return qmktest::named<QPushButton>(form, name); }
    QStringList items()
    {
        QStringList l;
        for (int i = 0; i < list()->count(); ++i)
            l << list()->item(i)->text();
        return l;
    }
    void emptyForms()
    {
        dbf::Table t;
        ASSERT_TRUE(qmk::OpenDataTable(t, QStringLiteral("MasterForms.dbf")));
        // The cursor is re-read with first() after each delete, so the loop ends only when the
        // table reports it is empty.
        for (t.first(); !t.isEmpty(); t.first())
            t.deleteRecord();
    }

    qmktest::TempFolder folder;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    QPointer<letters::TFrmForms> form;
    std::vector<qmk::EditorRequest> requests;
    QStringList names;
    QString editText;
};

TEST_F(FormsWindow, ListsFormsByNameWithTheFirstSelected)
{
    openWindow();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Print Forms"));
    EXPECT_EQ(items(),
              QStringList({"Authorization to Release Information", "Benefits Verification Form", "Fax Cover Sheet",
                           "Medical Records Request"}));
    // The table cursor must follow the list, so the selected first row and the table's FORMNAME
    // agree.
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_TRUE(button("BtnPrintLetter")->isEnabled());
    EXPECT_FALSE(button("BtnEditLetter")->isVisible());
    EXPECT_EQ(form->forms().text(QStringLiteral("FORMNAME")),
              QStringLiteral("Authorization to Release Information"));
}

TEST_F(FormsWindow, EmptyTableOffersNothingToPrint)
{
    emptyForms();
    openWindow();
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(button("BtnPrintLetter")->isEnabled());
    // The click lands on a disabled button, so no editor request may be made.
    QTest::mouseClick(button("BtnPrintLetter"), Qt::LeftButton);
    EXPECT_TRUE(requests.empty());
}

TEST_F(FormsWindow, PrintAndDoubleClickOpenTheChosenFormInTheirModes)
{
    openWindow();
    list()->setCurrentRow(2);
    QTest::mouseClick(button("BtnPrintLetter"), Qt::LeftButton);
    // Row 1 is clicked once and then double-clicked. Exactly two requests means the single click
    // opens nothing, and only Print and the double-click reach the editor.
    const auto item = list()->item(1);
    const QPoint at = list()->visualItemRect(item).center();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].mode, qmk::EditorMode::PrintForm);
    EXPECT_EQ(requests[0].field, QStringLiteral("FORM"));
    EXPECT_EQ(requests[0].caption, QStringLiteral("Form: Fax Cover Sheet"));
    EXPECT_EQ(names[0], QStringLiteral("Fax Cover Sheet"));
    EXPECT_EQ(requests[1].mode, qmk::EditorMode::EditForm);
    EXPECT_EQ(names[1], QStringLiteral("Benefits Verification Form"));
}

TEST_F(FormsWindow, SavedFormReachesOtherWorkstationsAndNoRowStaysLocked)
{
    openWindow();
    editText = QStringLiteral("Changed form");
    // The edit button is hidden, so its slot is called directly.
    form->BtnEditLetterClick();
    // A second handle on the same file stands in for another workstation. It must read the posted
    // text with no record lock, and the window's own table must be back in Browse.
    dbf::Table other;
    ASSERT_TRUE(qmk::OpenDataTable(other, QStringLiteral("MasterForms.dbf")));
    other.first();
    EXPECT_EQ(other.text(QStringLiteral("FORM")), QStringLiteral("Changed form"));
    EXPECT_FALSE(other.isRecordLocked());
    EXPECT_EQ(form->forms().state(), dbf::Table::State::Browse);
}

TEST_F(FormsWindow, TableThatCannotBeOpenedClosesTheWindow)
{
    // Every MasterForms file is removed before the window is built, so opening its table fails.
    for (const QString &f : QDir(folder.path()).entryList({QStringLiteral("MasterForms.*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(folder.file(f)));
    form = new letters::TFrmForms;
    form->show();
    EXPECT_TRUE(qmk::appState().FormsTableOpenFailed);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("Unable to open the file: ") + folder.path()
                          + "MasterForms.dbf\nthe table file does not exist"});
    // The short wait lets the window's deferred close run. The QPointer then becomes null once the
    // window has deleted itself.
    QTest::qWait(20);
    EXPECT_TRUE(form.isNull());
}

TEST_F(FormsWindow, KeywordsOfAFormArePrintedAsTyped)
{
    {
        dbf::Table t;
        ASSERT_TRUE(qmk::OpenDataTable(t, QStringLiteral("MasterForms.dbf")));
        t.first();
        t.edit();
        t.setMemo(QStringLiteral("FORM"), QStringLiteral("Patient: [~Patient Name~]"));
        t.post();
    }
    // The real editor replaces the recorder, so the print goes through the editor into the
    // scripted PDF file.
    qmk::EditorGateway::setOpener([](const qmk::EditorRequest &r) { return letters::TFrmEditor::open(r); });
    const QString pdf = folder.file(QStringLiteral("form.pdf"));
    dialogs.pushPrintToFile(pdf);
    openWindow();
    QTest::mouseClick(button("BtnPrintLetter"), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess p;
    // pdftotext writes the PDF's text to stdout; the bracketed keyword must appear exactly as
    // typed.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(20000);
    EXPECT_TRUE(
        QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Patient: [~Patient Name~]")));
}

} // namespace
