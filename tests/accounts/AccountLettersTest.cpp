/*
 * Tests AccountLetters' new, edit, print and delete operations on an account, using a data folder
 * built fresh for each test. The letter chooser and the editor are replaced by fixture lambdas.
 * The fake editor records each EditorRequest, runs the request's merge, saves back only when
 * saveInEditor is set, and reports printInEditor as the print outcome. That lets each test steer
 * save and print without a user. Results are read back from the letters table, the audit table and
 * labels.dbf. The last test instead drives the program's own editor and prints to a PDF file.
 */
#include "accounts/AccountLetters.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/EditorGateway.h"
#include "core/LetterSelection.h"
#include "core/MergeEngine.h"
#include "core/SharedTables.h"
#include "letters/EditorInstall.h"
#include "letters/TFrmEditor.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QProcess>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace {

using accounts::AccountLetters;

// The hash is computed once per process in a function-local static, because every SetUp builds its
// folder with the same password.
const QString &passwordHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword(QStringLiteral("x"));
    return hash;
}

// Loads stored rich-text memo bytes into a QTextDocument and returns the plain text, so assertions
// compare words rather than markup.
QString plainText(const QByteArray &memo)
{
    QTextDocument doc;
    richtext::Memo::load(memo, &doc);
    return doc.toPlainText();
}

// Returns the first non-blank line, trimmed, or an empty string when every line is blank. The
// tests use it to find a header or footer inside a stored letter without depending on its
// formatting.
QString firstLine(const QByteArray &memo)
{
    for (const QString &line : plainText(memo).split(QChar('\n')))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return {};
}

// A fixed date handed to Clock, so date fields stamped by AccountLetters can be compared exactly.
const QDate Today(2026, 12, 14);

// The account window's cursors on the group "Working" with one account whose
// primary carrier is on file, and stand-ins for the selection dialog and editor.
class AccountLettersTest : public ::testing::Test
{
protected:
    // Order matters here. The folder is built first, then app state is pointed at it and the clock
    // is fixed. The shared tables are opened next, and a carrier row is added so the merge can
    // resolve the account's primary carrier. The account and its linked letters cursor follow.
    // Last, the chooser and editor hooks are installed.
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath("data"))
            .makeWithPasswordHash(folder.path() + "data", passwordHash());
        // A trailing slash, so table file names can be appended directly.
        dir = folder.path() + "data/";
        qmk::appState().reset();
        qmk::appState().setDataFolder(dir);
        qmk::appState().setCurrentGroupName("Working");
        qmk::Clock::setToday(Today);
        auto &shared = qmk::SharedTables::instance();
        shared.TblAccountGroups.open(dir + "AccountGroups.dbf");
        shared.TblAccountGroups.setCurrentTag("ACTGRPORD");
        shared.TblCarriers.open(dir + "Carriers.dbf");
        shared.TblMenu.open(dir + "Menu.dbf");

        shared.TblCarriers.append();
        shared.TblCarriers.setText("CARRIER", "ACME1");
        shared.TblCarriers.setText("NAME", "Acme Health Plan");
        shared.TblCarriers.setMemo("ADDRESS", "PO Box 77\nDenver, CO 80201");
        shared.TblCarriers.post();

        accountsT.open(dir + "Working_Accounts.dbf");
        accountsT.setCurrentTag("ACTNUMBER");
        accountsT.append();
        accountsT.setText("ACTNUMBER", "A-1001");
        accountsT.setText("ACTNAME", "Roe, Jane");
        accountsT.setText("PATNAME", "Jane Roe");
        accountsT.setText("POLICY1CAR", "ACME1");
        accountsT.post();
        // Positions the accounts cursor on the new row. AccountLetters works on whatever account
        // row is current.
        ASSERT_TRUE(accountsT.findKey({"A-1001"}));
        letters.open(dir + "Working_Letters.dbf");
        letters.setCurrentTag("ACTNUMBER");
        // The master link limits the letters cursor to rows of the current account. A letter is
        // therefore invisible once another account is current.
        letters.setMasterLink(&accountsT, "ACTNUMBER");

        master.open(dir + "MasterLetters.dbf");
        master.setCurrentTag("LETTERNAME");
        // The choice is copied from a real master letter row, so the stored letter has the same
        // header, body and keywords a user's selection would give.
        ASSERT_TRUE(master.findKey({"Request for Reconsideration of Denied Claim"}));
        choice.accepted = true;
        choice.description = "First appeal";
        choice.catIdent = master.text("CATIDENT");
        choice.subIdent = master.text("SUBIDENT");
        choice.letterName = master.text("LETTERNAME");
        choice.letter = master.memoBytes("LETTER");

        // The chooser returns the fixture's choice by reference capture. A test can change choice
        // before calling NewLetter to steer the selection.
        qmk::LetterSelection::setChooser([this](QWidget *) { return choice; });
        qmk::EditorGateway::setOpener([this](const qmk::EditorRequest &r) { return editor(r); });
    }

    // Both hooks are cleared before the tables close, so no static hook keeps a lambda that
    // captures this destroyed fixture.
    void TearDown() override
    {
        qmk::LetterSelection::setChooser(nullptr);
        qmk::EditorGateway::setOpener(nullptr);
        qmk::SharedTables::instance().closeAll();
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    // The editor as the account window meets it: it merges the account's values,
    // saves when told, and reports whether the user went through the print dialog.
    qmk::EditorResult editor(const qmk::EditorRequest &r)
    {
        // Every request is kept, so tests can check the mode, field, caption and merge object of
        // the last or of any call.
        requests.push_back(r);
        QTextDocument doc;
        richtext::Memo::load(r.table->memoBytes(r.field), &doc);
        // The merge pointer may be null. The document is merged only when one is supplied.
        if (r.merge)
            r.merge->MergeDocument(&doc);
        // With saving on, the merged text is written back, so the stored row holds account values.
        // With saving off, the row keeps its keyword tokens.
        if (saveInEditor) {
            r.table->edit();
            r.table->setMemoBytes(r.field, richtext::Memo::save(&doc));
            r.table->post();
        }
        // The result carries the save flag, the print flag and the merged plain text. The print
        // flag is what decides whether AccountLetters stamps dates and queues a label.
        return {saveInEditor, printInEditor, doc.toPlainText()};
    }

    // Each audit row becomes "TRDESC|TRACCOUNT|TRDESCL" in table order, so a test can compare the
    // whole trail as one list.
    QStringList auditEntries()
    {
        dbf::Table trail;
        trail.open(dir + "PatientTracking.dbf");
        QStringList out;
        for (trail.first(); !trail.eof(); trail.next())
            out << trail.text("TRDESC") + "|" + trail.text("TRACCOUNT") + "|" + trail.memo("TRDESCL");
        return out;
    }

    struct Label
    {
        QString contact, name, address;
        bool include;
    };
    // Reads every queued label row from labels.dbf in table order.
    std::vector<Label> labels()
    {
        dbf::Table t;
        t.open(dir + "labels.dbf");
        std::vector<Label> out;
        for (t.first(); !t.eof(); t.next())
            out.push_back({t.text("CONTACT"), t.text("NAME"), t.memo("ADDRESS"), t.boolean("INCLUDE")});
        return out;
    }

    qmktest::TempFolder folder;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    QString dir;
    dbf::Table accountsT, letters, master;
    qmk::LetterChoice choice;
    std::vector<qmk::EditorRequest> requests;
    // By default the editor saves and does not print. Tests flip these before the call they mean
    // to affect.
    bool saveInEditor = true;
    bool printInEditor = false;
};

TEST_F(AccountLettersTest, NewLetterStoresHeaderLetterAndFooterAndTheMergeFillsTheAccount)
{
    // NewLetter with an accepted choice adds exactly one letter row for the current account, dated
    // today with both print dates empty.
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    ASSERT_EQ(letters.recordCount(), 1);
    letters.first();
    EXPECT_EQ(letters.text("ACTNUMBER"), "A-1001");
    EXPECT_EQ(letters.text("DESC"), "First appeal");
    EXPECT_EQ(letters.text("CATIDENT"), choice.catIdent);
    EXPECT_EQ(letters.text("SUBIDENT"), choice.subIdent);
    EXPECT_EQ(letters.text("LETTERNAME"), "Request for Reconsideration of Denied Claim");
    EXPECT_EQ(letters.date("DATECREATE"), Today);
    EXPECT_TRUE(letters.isNull("DATEFPRINT"));
    EXPECT_TRUE(letters.isNull("DATELPRINT"));

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, qmk::EditorMode::NewAccountLetter);
    EXPECT_EQ(requests[0].field, "LETTER");
    EXPECT_EQ(requests[0].caption, "Letter: Request for Reconsideration of Denied Claim");

    // Stored in the order header, master letter, footer; the editor's save holds the values.
    dbf::Table config;
    config.open(dir + "config.dbf");
    config.first();
    const QString text = plainText(letters.memoBytes("LETTER"));
    // The header's first line is searched for in the stored text. indexOf gives -1 when it is
    // absent, which EXPECT_GE(header, 0) rejects.
    const int header = text.indexOf(firstLine(config.memoBytes("HEADER")));
    const int body = text.indexOf("RE: Request for Reconsideration");
    const int footer = text.indexOf(firstLine(config.memoBytes("FOOTER")));
    EXPECT_GE(header, 0) << text.toStdString();
    EXPECT_GT(body, header) << text.toStdString();
    EXPECT_GT(footer, body) << text.toStdString();
    EXPECT_TRUE(text.contains("Patient: Jane Roe")) << text.toStdString();
    EXPECT_TRUE(text.contains("Acme Health Plan")) << text.toStdString();
    // No keyword token survives because the fake editor saved its merged document into the row.
    EXPECT_FALSE(text.contains("[~Patient Name~]")) << text.toStdString();

    // A new letter writes exactly one audit entry naming the account and the letter.
    EXPECT_EQ(
        auditEntries(),
        QStringList{"New Letter Added|A-1001|New Letter Added: Request for Reconsideration of Denied Claim"});
}

TEST_F(AccountLettersTest, StoredLetterKeepsItsKeywordsUntilTheEditorMergesThem)
{
    // With saving off, the stored row keeps its tokens. Merging through the request's merge object
    // still fills them, and the audit entry is written all the same.
    saveInEditor = false;
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    letters.first();
    const QByteArray stored = letters.memoBytes("LETTER");
    EXPECT_TRUE(plainText(stored).contains("[~Patient Name~]"));
    QTextDocument doc;
    richtext::Memo::load(stored, &doc);
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].merge);
    requests[0].merge->MergeDocument(&doc);
    EXPECT_TRUE(doc.toPlainText().contains("Patient: Jane Roe"));
    // Cancel in the editor of a new letter still records the letter.
    EXPECT_EQ(auditEntries().size(), 1);
    EXPECT_TRUE(auditEntries().at(0).startsWith("New Letter Added|"));
}

TEST_F(AccountLettersTest, HeaderAndFooterComeFromThePracticeOrFromTheGroup)
{
    // Two cases. With both group flags true, the practice header and the practice margins from
    // config apply. With both false, the group's header and its left margin of 2.0 apply.
    struct Case
    {
        bool defLetter;
        bool defProvider;
        const char *header;
    };
    const Case cases[] = {{true, true, nullptr}, {false, false, "Group Letterhead"}};
    for (const Case &c : cases) {
        auto &groups = qmk::SharedTables::instance().TblAccountGroups;
        // The group row is found by name under ACTGRPNAME, then the tag is put back to ACTGRPORD.
        // The check at the end of the loop then shows that LoadGroupLetterDefaults leaves the
        // cursor as it found it.
        groups.setCurrentTag("ACTGRPNAME");
        ASSERT_TRUE(groups.findKey({"Working"}));
        groups.edit();
        groups.setBoolean("DEFLETTER", c.defLetter);
        groups.setBoolean("DEFPROVIDE", c.defProvider);
        groups.setMemo("HEADER", "{\\rtf1\\ansi Group Letterhead\\par}");
        groups.setMemo("FOOTER", "{\\rtf1\\ansi Group Footer\\par}");
        groups.setNumber("MARGINL", 2.0);
        groups.post();
        groups.setCurrentTag("ACTGRPORD");

        dbf::Table config;
        config.open(dir + "config.dbf");
        config.first();
        const AccountLetters::LetterDefaults d = AccountLetters::LoadGroupLetterDefaults(config);
        EXPECT_EQ(qmk::appState().UseDefaultLetter, c.defLetter);
        EXPECT_EQ(qmk::appState().UseDefaultProvider, c.defProvider);
        // A null expected header means the practice header from config.
        const QString expectedHeader = c.header ? QString(c.header) : firstLine(config.memoBytes("HEADER"));
        EXPECT_EQ(firstLine(d.header), expectedHeader);
        // The left margin comes from config when the group uses the default letter. Otherwise it
        // is the 2.0 written to the group row.
        EXPECT_DOUBLE_EQ(d.margins[0], c.defLetter ? config.number("MARGINL") : 2.0);
        // The groups cursor is back on its order, on the group's row.
        EXPECT_EQ(groups.currentTag(), "ACTGRPORD");
        EXPECT_EQ(groups.text("ACTGRPNAME"), "Working");
    }
}

TEST_F(AccountLettersTest, MissingGroupRowTakesThePracticeSettings)
{
    // No group row has this name. Both flags come out true and the practice header applies.
    qmk::appState().setCurrentGroupName("Elsewhere");
    dbf::Table config;
    config.open(dir + "config.dbf");
    config.first();
    const AccountLetters::LetterDefaults d = AccountLetters::LoadGroupLetterDefaults(config);
    EXPECT_TRUE(qmk::appState().UseDefaultLetter);
    EXPECT_TRUE(qmk::appState().UseDefaultProvider);
    EXPECT_EQ(firstLine(d.header), firstLine(config.memoBytes("HEADER")));
}

TEST_F(AccountLettersTest, BlankLetterHasNoTextAndSecondaryPolicyIsSet)
{
    // A blank choice stores no text. primaryPolicy false makes the merge report policy 2.
    choice.blank = true;
    choice.primaryPolicy = false;
    saveInEditor = false;
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    letters.first();
    EXPECT_EQ(letters.text("LETTERNAME"), choice.letterName);
    EXPECT_TRUE(plainText(letters.memoBytes("LETTER")).trimmed().isEmpty());
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].merge);
    EXPECT_EQ(requests[0].merge->LetterPolicy(), 2);
    EXPECT_EQ(auditEntries().size(), 1);
}

TEST_F(AccountLettersTest, CancelledSelectionAddsNothing)
{
    // A cancelled selection adds no row, opens no editor and writes no audit entry.
    choice.accepted = false;
    EXPECT_FALSE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    EXPECT_EQ(letters.recordCount(), 0);
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(auditEntries().isEmpty());
}

// Three prints in sequence. The first has no printout and stamps nothing. The second stamps both
// print dates and queues one label. The third, three days later, moves only the last print date
// and queues a second label.
TEST_F(AccountLettersTest, PrintStampsTheDatesAndQueuesTheAddresseeOnlyWhenPrinted)
{
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    letters.first();

    // A print dialog the user cancelled (or a failed print) stamps nothing and queues nothing.
    printInEditor = false;
    ASSERT_TRUE(AccountLetters::PrintLetter(accountsT, letters, nullptr));
    EXPECT_EQ(requests.back().mode, qmk::EditorMode::PrintAccountLetter);
    EXPECT_TRUE(letters.isNull("DATEFPRINT"));
    EXPECT_TRUE(letters.isNull("DATELPRINT"));
    EXPECT_TRUE(labels().empty());

    printInEditor = true;
    ASSERT_TRUE(AccountLetters::PrintLetter(accountsT, letters, nullptr));
    EXPECT_EQ(letters.date("DATEFPRINT"), Today);
    EXPECT_EQ(letters.date("DATELPRINT"), Today);
    ASSERT_EQ(labels().size(), 1u);
    const Label label = labels().at(0);
    // The label's name and address match the carrier row, not the letter body. They reach the
    // label through the merged letter text.
    EXPECT_EQ(label.contact, "Appeals Department");
    EXPECT_EQ(label.name, "Acme Health Plan");
    EXPECT_EQ(label.address, "PO Box 77\nDenver, CO 80201");
    EXPECT_TRUE(label.include);

    // A later print moves only the last print date, and queues one more label.
    qmk::Clock::setToday(Today.addDays(3));
    ASSERT_TRUE(AccountLetters::PrintLetter(accountsT, letters, nullptr));
    EXPECT_EQ(letters.date("DATEFPRINT"), Today);
    EXPECT_EQ(letters.date("DATELPRINT"), Today.addDays(3));
    EXPECT_EQ(labels().size(), 2u);

    const QStringList audit = auditEntries();
    // Four entries: the new letter plus one for each of the three PrintLetter calls. The call
    // whose print was cancelled is audited too.
    ASSERT_EQ(audit.size(), 4);
    EXPECT_TRUE(audit.at(1).startsWith("Letter Reprinted|A-1001|Letter Reprinted: Request"));
}

TEST_F(AccountLettersTest, OpeningALetterRecordsViewedOrChanged)
{
    // EditLetter is audited as viewed when the editor does not save, and as changed when it does.
    saveInEditor = false;
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    letters.first();
    ASSERT_TRUE(AccountLetters::EditLetter(accountsT, letters, nullptr));
    EXPECT_EQ(requests.back().mode, qmk::EditorMode::EditAccountLetter);
    saveInEditor = true;
    ASSERT_TRUE(AccountLetters::EditLetter(accountsT, letters, nullptr));
    const QStringList audit = auditEntries();
    ASSERT_EQ(audit.size(), 3);
    EXPECT_TRUE(audit.at(1).startsWith("Letter Viewed|A-1001|Letter Viewed: "));
    EXPECT_TRUE(audit.at(2).startsWith("Letter Changed|A-1001|Letter Changed: "));
    // Nothing printed: no dates, no label.
    EXPECT_TRUE(letters.isNull("DATELPRINT"));
    EXPECT_TRUE(labels().empty());
}

TEST_F(AccountLettersTest, DeleteLetterNeedsTheAccessLevelAndAYes)
{
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    letters.first();

    // Access level 3 is refused with a message. Level 5 is asked for confirmation. A No keeps the
    // row and a Yes deletes it.
    qmk::appState().setCurrentUser("007", 3, "Clerk", "");
    EXPECT_FALSE(AccountLetters::DeleteLetter(accountsT, letters, nullptr));
    EXPECT_EQ(dialogs.messageTexts().last(), "You do not have the required access level for this option.");
    EXPECT_EQ(letters.recordCount(), 1);

    qmk::appState().setCurrentUser("008", 5, "Manager", "");
    dialogs.pushAnswer(ui::Answer::No);
    EXPECT_FALSE(AccountLetters::DeleteLetter(accountsT, letters, nullptr));
    EXPECT_EQ(dialogs.messageTexts().last(), "Delete Letter titled, First appeal?");
    EXPECT_EQ(letters.recordCount(), 1);

    dialogs.pushAnswer(ui::Answer::Yes);
    EXPECT_TRUE(AccountLetters::DeleteLetter(accountsT, letters, nullptr));
    letters.first();
    EXPECT_EQ(letters.recordCount(), 0);
    // Deleting writes no audit entry.
    EXPECT_EQ(auditEntries().size(), 1);
}

TEST_F(AccountLettersTest, LetterOfAnotherAccountIsNotOpened)
{
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    // After the accounts cursor moves to a second account, the master link hides the first
    // account's letter. Edit and print both return false and the editor is never opened.
    accountsT.append();
    accountsT.setText("ACTNUMBER", "B-2002");
    accountsT.post();
    ASSERT_TRUE(accountsT.findKey({"B-2002"}));
    const size_t before = requests.size();
    EXPECT_FALSE(AccountLetters::EditLetter(accountsT, letters, nullptr));
    EXPECT_FALSE(AccountLetters::PrintLetter(accountsT, letters, nullptr));
    EXPECT_EQ(requests.size(), before);
}

} // namespace

// A letter made for the secondary policy is merged with it whenever it is opened or printed
// again, also after Cancel kept its keywords and after a letter for the primary policy was made;
// a letter that records no policy (made before letters recorded it) shows the primary one.
TEST_F(AccountLettersTest, LetterKeepsThePolicyItWasMadeFor)
{
    accountsT.edit();
    accountsT.setText("POLICY1", "POL-111");
    accountsT.setText("POLICY2", "POL-222");
    accountsT.post();
    // The body holds only the policy #1 number keyword. The policy the merge uses decides which
    // number replaces it, so a secondary letter must show the second policy's number.
    choice.letter = "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 Policy: [~Insurance Policy #1 Number~]\\par}";
    choice.blank = false;
    saveInEditor = false; // Cancel: the row keeps its keyword tokens
    // The letter's text as the editor last opened for it shows it, merged.
    auto policyShown = [this] {
        QTextDocument doc;
        richtext::Memo::load(letters.memoBytes("LETTER"), &doc);
        requests.back().merge->MergeDocument(&doc);
        return doc.toPlainText();
    };
    // The editor leaves the row it was closed on in edit state; the grid's next move posts it.
    auto goTo = [this](dbf::Bookmark row) {
        if (letters.state() != dbf::Table::State::Browse)
            letters.post();
        return letters.gotoBookmark(row);
    };

    choice.primaryPolicy = false;
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    const dbf::Bookmark secondary = letters.bookmark();
    EXPECT_TRUE(policyShown().contains("Policy: POL-222"));
    // Cancel left the tokens in the stored row, so the policy must come from what the row records,
    // not from merged text.
    EXPECT_TRUE(plainText(letters.memoBytes("LETTER")).contains("[~Insurance Policy #1 Number~]"));

    choice.primaryPolicy = true;
    choice.description = "Second appeal";
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    const dbf::Bookmark primary = letters.bookmark();
    EXPECT_TRUE(policyShown().contains("Policy: POL-111"));

    ASSERT_TRUE(goTo(secondary));
    ASSERT_TRUE(AccountLetters::EditLetter(accountsT, letters, nullptr));
    EXPECT_EQ(requests.back().mode, qmk::EditorMode::EditAccountLetter);
    // Reopening the secondary letter after a primary one was made still gives policy 2.
    EXPECT_EQ(requests.back().merge->LetterPolicy(), 2);
    EXPECT_TRUE(policyShown().contains("Policy: POL-222"));
    printInEditor = true;
    ASSERT_TRUE(AccountLetters::PrintLetter(accountsT, letters, nullptr));
    EXPECT_EQ(requests.back().mode, qmk::EditorMode::PrintAccountLetter);
    const QString printed = policyShown();
    EXPECT_TRUE(printed.contains("Policy: POL-222")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("POL-111"));

    ASSERT_TRUE(goTo(primary));
    ASSERT_TRUE(AccountLetters::PrintLetter(accountsT, letters, nullptr));
    EXPECT_TRUE(policyShown().contains("Policy: POL-111"));

    // A letter stored before letters recorded their policy.
    ASSERT_TRUE(goTo(secondary));
    // The row is put into edit state only if the editor did not already leave it there.
    if (letters.state() == dbf::Table::State::Browse)
        letters.edit();
    // Writing the bare letter bytes back drops the policy record the row carried, so the merge
    // falls back to policy 1.
    letters.setMemoBytes("LETTER", choice.letter);
    letters.post();
    ASSERT_TRUE(AccountLetters::EditLetter(accountsT, letters, nullptr));
    EXPECT_EQ(requests.back().merge->LetterPolicy(), 1);
}

// The same through the editor the program installs: Edit Letter shows POL-222 for a letter made
// for the secondary policy and kept with its keywords, and Print Letter prints it.
TEST_F(AccountLettersTest, SecondaryPolicyLetterIsShownAndPrintedWithItByTheEditor)
{
    accountsT.edit();
    accountsT.setText("POLICY1", "POL-111");
    accountsT.setText("POLICY2", "POL-222");
    accountsT.post();
    choice.letter = "{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 Policy: [~Insurance Policy #1 Number~]\\par}";
    choice.primaryPolicy = false;
    saveInEditor = false;
    ASSERT_TRUE(AccountLetters::NewLetter(accountsT, letters, nullptr));
    // Posts the row the fake editor left in edit state before the real editor is used.
    letters.post();

    // Replaces the fixture's editor opener with the program's own editor dialog.
    letters::installEditor();
    QString shown;
    {
        // The watch runs the lambda when a modal dialog named FrmEditor appears. Its scope limits
        // it to the EditLetter call.
        const qmktest::ScopedModalWatch watch =
            qmktest::whenModalNamed<QDialog>(QStringLiteral("FrmEditor"), [&](QDialog *dialog) {
                auto *editor = qobject_cast<letters::TFrmEditor *>(dialog);
                ASSERT_NE(editor, nullptr);
                QTest::qWait(50); // the editor merges once it is shown
                shown = editor->document()->toPlainText();
                editor->FileCancelClick();
            });
        ASSERT_TRUE(AccountLetters::EditLetter(accountsT, letters, nullptr));
    }
    EXPECT_TRUE(shown.contains("Policy: POL-222")) << shown.toStdString();
    EXPECT_TRUE(plainText(letters.memoBytes("LETTER")).contains("[~Insurance Policy #1 Number~]"));

    const QString pdf = folder.file("letter.pdf");
    // The scripted print dialog answers the next print by writing to this PDF file. Without it the
    // print would wait for a user.
    dialogs.pushPrintToFile(pdf);
    ASSERT_TRUE(AccountLetters::PrintLetter(accountsT, letters, nullptr));
    EXPECT_EQ(letters.date("DATELPRINT"), Today);
    QProcess text;
    // pdftotext writes the PDF's text to standard output when given "-". The wait allows up to 30
    // seconds.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Policy: POL-222")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("POL-111"));
}
