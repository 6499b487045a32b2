/*
 * Checks the agency information window against an Agencies table built fresh in a temporary data
 * folder for each test. The fixture resets the shared application state, points it at that folder,
 * and creates and fills the table before the window is opened, because the window reads it when it
 * opens. Dialogs are scripted, so link openings and messages are recorded instead of shown, and
 * the tests read them back. The page and the agency list are found by object name on each use, and
 * the window is held by a QPointer so tests can see when it has deleted itself.
 */
#include "admin/TFrmGovtInfo.h"
#include "core/AppState.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"

#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// The openable links first: a web page, a secure one, a mail address, and one whose subject holds an
// escaped blank as pages write it.
const QStringList kLinks{"http://example.org/a",    "https://example.org/b",
                         "mailto:help@example.org", "mailto:help@example.org?subject=Claim%20appeal",
                         "file:///etc/passwd",      "javascript:alert(1)"};
// Only the first four entries of kLinks are expected to reach the link opener; entries 4 and 5
// must be refused with a message, so reordering kLinks changes which branch each link is checked
// against.
constexpr int kOpenable = 4;

// The anchor text of each link is "link" plus its index, so the test can find the text of link i
// on the page. The href is HTML-escaped so the query of the mail link survives setHtml, and the
// result is in the memo byte form the INFO field stores.
QByteArray pageWithLinks()
{
    QString html = "<p>Links:</p>";
    for (int i = 0; i < kLinks.size(); ++i)
        html += QStringLiteral("<p><a href=\"%1\">link%2</a></p>").arg(kLinks[i].toHtmlEscaped()).arg(i);
    QTextDocument doc;
    doc.setHtml(html);
    return richtext::Memo::save(&doc);
}

class GovtInfoWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset comes before setDataFolder so no folder or flag from an earlier test stays in the
        // shared state.
        qmk::appState().reset();
        qmk::appState().setDataFolder(mDir.path());
    }
    void TearDown() override
    {
        // If the window has already deleted itself, the QPointer is null and deleting it does
        // nothing.
        delete mWindow;
        qmk::appState().reset();
    }
    // Uses the catalogue layout for Agencies.dbf and posts one row per pair; an empty list leaves
    // a created but empty table.
    void makeAgencies(const QList<QPair<QString, QByteArray>> &rows)
    {
        const auto &layout = qmk::TableCatalogue::instance().table(QStringLiteral("Agencies.dbf"));
        dbf::Table::create(mDir.file("Agencies.dbf"), layout.fields, layout.tags);
        dbf::Table t;
        t.open(mDir.file("Agencies.dbf"));
        for (const auto &r : rows) {
            t.append();
            t.setText("AGENCY", r.first);
            t.setMemoBytes("INFO", r.second);
            t.post();
        }
    }
    admin::TFrmGovtInfo *open()
    {
        mWindow = new admin::TFrmGovtInfo;
        mWindow->resize(600, 500);
        mWindow->show();
        return mWindow;
    }
    QTextBrowser *page() const { return qmktest::named<QTextBrowser>(mWindow.data(), "DBRichEdit1"); }
    QComboBox *list() const { return qmktest::named<QComboBox>(mWindow.data(), "CmBxAgency"); }

    qmktest::TempIni mIni;
    qmktest::TempFolder mDir;
    ui::ScriptedDialogs mDialogs;
    QPointer<admin::TFrmGovtInfo> mWindow;
};

TEST_F(GovtInfoWindow, OnlyWebAndMailLinksAreOpened)
{
    makeAgencies({{"Medicare", pageWithLinks()}});
    open();
    QTextBrowser *p = page();
    // The window must be exposed before cursorRect gives real coordinates to click on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mWindow));
    for (int i = 0; i < kLinks.size(); ++i) {
        SCOPED_TRACE(kLinks[i].toStdString());
        // Cleared for each link, so each round sees only the calls caused by its own click.
        mDialogs.clear();
        // Click the middle of the link's text on the page.
        const QTextCursor found = p->document()->find(QStringLiteral("link%1").arg(i));
        ASSERT_FALSE(found.isNull());
        QTextCursor at(p->document());
        // Two characters into the link text, so the click lands inside the anchor and not on its
        // edge.
        at.setPosition(found.selectionStart() + 2);
        const QPoint point = p->cursorRect(at).center();
        QTest::mouseClick(p->viewport(), Qt::LeftButton, {}, point);
        const auto links = mDialogs.calls(ui::DialogCall::Kind::Link);
        if (i < kOpenable) {
            ASSERT_EQ(links.size(), 1u);
            // Compared as QUrl, so the escaped blank in the mail subject matches whatever form the
            // opener received.
            EXPECT_EQ(QUrl(links[0].text), QUrl(kLinks[i]));
            EXPECT_TRUE(mDialogs.messageTexts().isEmpty());
        } else {
            EXPECT_TRUE(links.empty());
            EXPECT_EQ(mDialogs.messageTexts(),
                      QStringList{"Only web and e-mail links can be opened: " + kLinks[i]});
        }
    }
}

TEST_F(GovtInfoWindow, ListsAgenciesInOrderAndShowsThePageOfTheChoice)
{
    // The rows are posted out of order and the list is expected sorted, so "HHS Office" is item 0
    // and its page, stored as RTF, shows as plain text when the window opens. The third row has an
    // empty memo and must give an empty page.
    makeAgencies({{"Medicare", "Medicare page"}, {"HHS Office", "{\\rtf1 HHS page}"}, {"Tricare", ""}});
    open();
    EXPECT_EQ(mWindow->windowTitle(), "Government Agency Information");
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->itemText(0), "HHS Office");
    EXPECT_EQ(page()->toPlainText(), "HHS page");
    list()->setCurrentIndex(1);
    EXPECT_EQ(page()->toPlainText(), "Medicare page");
    list()->setCurrentIndex(2);
    EXPECT_EQ(page()->toPlainText(), "");
}

TEST_F(GovtInfoWindow, F2OpensThePageForEditingAndLeavingTheRowStoresIt)
{
    makeAgencies({{"Alpha", "Alpha page"}, {"Beta", "Beta page"}});
    open();
    auto *bar = qmktest::named<QToolBar>(mWindow.data(), "WPToolBar1");
    EXPECT_TRUE(page()->isReadOnly());
    EXPECT_FALSE(bar->isVisible());
    QTest::keyClick(page(), Qt::Key_F2);
    EXPECT_FALSE(page()->isReadOnly());
    EXPECT_TRUE(bar->isVisible());
    page()->moveCursor(QTextCursor::End);
    page()->insertPlainText(" edited");
    // Choosing another agency must store the pending edit first; going back to index 0 shows that
    // it was kept.
    list()->setCurrentIndex(1); // another agency: the edit is stored
    EXPECT_EQ(page()->toPlainText(), "Beta page");
    list()->setCurrentIndex(0);
    EXPECT_EQ(page()->toPlainText(), "Alpha page edited");
    QTest::keyClick(page(), Qt::Key_F2);
    EXPECT_TRUE(page()->isReadOnly());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(GovtInfoWindow, AnEditIsKeptWhenTheWindowCloses)
{
    makeAgencies({{"Alpha", "Alpha page"}});
    open();
    // Editing is turned on by a direct call here and not by the F2 key.
    mWindow->ToggleEditing();
    page()->moveCursor(QTextCursor::Start);
    page()->insertPlainText("New ");
    mWindow->close(); // deletes itself
    // close() only schedules deletion, so deferred deletes are flushed before the QPointer and the
    // table are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mWindow.isNull());
    dbf::Table t;
    t.open(mDir.file("Agencies.dbf"));
    t.first();
    QTextDocument doc;
    richtext::Memo::load(t.memoBytes("INFO"), &doc);
    EXPECT_EQ(doc.toPlainText(), "New Alpha page");
}

TEST_F(GovtInfoWindow, EmptyTableGivesAnEmptyListAndPage)
{
    makeAgencies({});
    open();
    EXPECT_EQ(list()->count(), 0);
    EXPECT_TRUE(page()->toPlainText().isEmpty());
    EXPECT_TRUE(mDialogs.messageTexts().isEmpty());
}

TEST_F(GovtInfoWindow, AMissingTableIsReportedAndTheWindowCloses)
{
    // No table is made, so opening fails: one message, the shared failure flag is set, and the
    // window closes itself. The wait lets the queued close run before deferred deletes are
    // flushed.
    open();
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    ASSERT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_TRUE(mDialogs.messageTexts()[0].startsWith("Unable to open the file: "));
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mWindow.isNull());
}

} // namespace
