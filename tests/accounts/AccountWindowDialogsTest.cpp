// The account window's dialogs as the program installs them at start: the carrier properties
// shown for a carrier typed into a policy, the label dialog, the note dialog opened from the note
// text, the group picker of a move, and the letter editor that prints the delivered letters.

#include "accounts/AccountLetters.h"
#include "accounts/CarrierPropsInstall.h"
#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmAcctLookup.h"
#include "accounts/TFrmAddLabel.h"
#include "accounts/TFrmCarrierProps.h"
#include "accounts/TFrmNotes.h"
#include "core/LetterComposer.h"
#include "core/AppState.h"
#include "core/CarrierOnTheFly.h"
#include "core/Clock.h"
#include "core/DateBox.h"
#include "core/DateFormat.h"
#include "core/EditorGateway.h"
#include "core/MergeEngine.h"
#include "core/SharedTables.h"
#include "core/TFrmOpenFile.h"
#include "core/TFrmStatus.h"
#include "core/TableRoutines.h"
#include "letters/EditorInstall.h"
#include "letters/EditorTextEdit.h"
#include "letters/TFrmEditor.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "AccountWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using qmktest::named;

namespace {

using accounts::TFrmAccounts;

// Acts on the modal dialog with the object name once it shows. Each case keeps the watch for its
// own length, so it never acts on a later case's dialog.
using Watch = qmktest::ScopedModalWatch;
// Matches only a QDialog with this object name, which act receives while its modal loop runs. Each
// act here closes the dialog, because the call that opened it waits on that loop. The returned
// watch must be held, in a Watch, for as long as the dialog may show.
qmktest::ModalWatch whenModal(const QString &objectName, std::function<void(QDialog *)> act)
{
    return qmktest::whenModalNamed<QDialog>(objectName, std::move(act));
}

// A row of the label queue.
struct Label
{
    // One row of labels.dbf: the attention line, the name, the address memo and the INCLUDE tick.
    QString contact, name, address;
    bool include;
    bool operator==(const Label &o) const = default;
};

// gtest prints failed Label comparisons through this. Line breaks in the address are shown as
// <CRLF> or <LF>, because the tests expect one or the other depending on where the address came
// from.
void PrintTo(const Label &l, std::ostream *os)
{
    *os << "{" << l.contact.toStdString() << " | " << l.name.toStdString() << " | "
        << QString(l.address).replace("\r\n", "<CRLF>").replace("\n", "<LF>").toStdString() << " | " << l.include
        << "}";
}

class AccountWindowDialogsTest : public qmktest::AccountWindowFixture
{
protected:
    // AccountGroups is opened in ACTGRPORD order and Menu beside it, and the carrier properties
    // dialog and letter editor are installed the way program start installs them. In the seeded
    // data, ACME and BCBS are on file but A100's policy 2 key GONE is not, and A200 exists in both
    // Working and Resolved, so moving it to Resolved is refused.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AccountWindowFixture::SetUp());
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAccountGroups, QStringLiteral("AccountGroups.dbf")));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblMenu, QStringLiteral("Menu.dbf")));
        shared.TblAccountGroups.setCurrentTag(QStringLiteral("ACTGRPORD"));
        // The dialogs the program installs at start.
        accounts::installCarrierProps();
        letters::installEditor();

        addCarrier(QStringLiteral("ACME"), QStringLiteral("Acme Health Plan"), QStringLiteral("555-0101"),
                   QStringLiteral("PO Box 77\nSuite 4\nDenver, CO 80201"));
        addCarrier(QStringLiteral("BCBS"), QStringLiteral("Blue Plan"), QStringLiteral("555-0202"),
                   QStringLiteral("1 Blue Way\nChicago, IL 60601"));
        addAccount(QStringLiteral("Working"), QStringLiteral("A100"), QStringLiteral("Adams, Ann"),
                   {QStringLiteral("ACME"), QStringLiteral("GONE"), QStringLiteral("BCBS")});
        addAccount(QStringLiteral("Working"), QStringLiteral("A200"), QStringLiteral("Baker, Cole"),
                   {QStringLiteral("BCBS"), QString(), QString()});
        addAccount(QStringLiteral("Resolved"), QStringLiteral("A200"), QStringLiteral("Baker, Cole (old)"),
                   {QString(), QString(), QString()});
    }

    void TearDown() override
    {
        // The window is destroyed first, while the installed openers and the fixture's folder
        // still exist.
        window.reset();
        qmk::CarrierOnTheFly::setPropsDialog({});
        qmk::EditorGateway::setOpener({});
        AccountWindowFixture::TearDown();
        qmk::Clock::reset();
    }

    // Each carrier's fax is "FAX-" followed by its key, so each one is told apart.
    void addCarrier(const QString &key, const QString &name, const QString &phone, const QString &address)
    {
        dbf::Table t;
        t.open(folder + QStringLiteral("Carriers.dbf"));
        t.append();
        t.setText(QStringLiteral("CARRIER"), key);
        t.setText(QStringLiteral("NAME"), name);
        t.setText(QStringLiteral("PHONE"), phone);
        t.setText(QStringLiteral("FAX"), QStringLiteral("FAX-") + key);
        t.setMemo(QStringLiteral("ADDRESS"), address);
        t.post();
    }

    // carriers.value() gives an empty string for a missing entry, so a short list leaves the later
    // policies blank. A fields row carrying only the number is added with the account.
    void addAccount(const QString &group, const QString &number, const QString &name, const QStringList &carriers)
    {
        dbf::Table t;
        t.open(folder + group + QStringLiteral("_Accounts.dbf"));
        t.append();
        t.setText(QStringLiteral("ACTNUMBER"), number);
        t.setText(QStringLiteral("ACTNAME"), name);
        t.setText(QStringLiteral("PATNAME"), QStringLiteral("Patient ") + name);
        t.setMemo(QStringLiteral("PATADDRESS"), QStringLiteral("12 Oak Lane\nSpringfield, IL 62701"));
        t.setNumber(QStringLiteral("TOTALCHGS"), 1250.5);
        for (int p = 1; p <= 3; ++p)
            t.setText(QStringLiteral("POLICY%1CAR").arg(p), carriers.value(p - 1));
        t.post();
        dbf::Table f;
        f.open(folder + group + QStringLiteral("_Fields.dbf"));
        f.append();
        f.setText(QStringLiteral("ACTNUMBER"), number);
        f.post();
    }

    // Each call builds a new window, which replaces and destroys the previous one, then selects
    // the account as a grid click would and checks that the cursor reached it.
    TFrmAccounts &open(const QString &number)
    {
        window = std::make_unique<TFrmAccounts>();
        EXPECT_FALSE(window->tableOpenFailed());
        window->ProcessGridClick(number);
        EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), number);
        return *window;
    }

    // Reads the label queue in file order, so order matters in comparisons.
    QList<Label> labels()
    {
        dbf::Table t;
        t.open(folder + QStringLiteral("labels.dbf"));
        QList<Label> out;
        for (t.first(); !t.eof(); t.next())
            out << Label{t.text(QStringLiteral("CONTACT")), t.text(QStringLiteral("NAME")),
                         t.memo(QStringLiteral("ADDRESS")), t.boolean(QStringLiteral("INCLUDE"))};
        return out;
    }
};

TEST_F(AccountWindowDialogsTest, CarrierTypedIntoAPolicyIsAddedThroughItsPropertiesOrDropped)
{
    const struct Case
    {
        const char *name;
        const char *typed;
        ui::Answer answer;
        // OK is pressed only in the "added" case; Cancel otherwise.
        bool ok;                   // the properties dialog: OK or Cancel
        const char *key;           // the carrier stored, empty for none
        const char *policyCarrier; // POLICY3CAR afterwards, once the user has left the list
    } cases[] = {
        {"added", "Mutual Health", ui::Answer::Yes, true, "Mutual Health", "Mutual Health"},
        {"properties cancelled", "Cancelled Mutual", ui::Answer::Yes, false, "", ""},
        {"not added", "Nobody Mutual", ui::Answer::No, false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Every case starts from a new window on A100, whose policy 3 shows BCBS.
        open(QStringLiteral("A100")); // policy 3 is Blue Plan, its details on screen
        ASSERT_EQ(child<QLabel>(QStringLiteral("LblPolicy3Phone"))->text(), QStringLiteral("555-0202"));
        dbf::Table carriers;
        carriers.open(folder + QStringLiteral("Carriers.dbf"));
        const int before = carriers.recordCount();
        // Answers the "not on file" question: Yes opens the properties dialog and No drops the
        // name.
        dialogs.pushAnswer(c.answer);
        bool sawProps = false;
        Watch watch;
        // The properties dialog is watched only when Yes will open it; a default-constructed Watch
        // acts on nothing.
        if (c.answer == ui::Answer::Yes)
            watch = whenModal(QStringLiteral("FrmCarrierProps"), [&](QDialog *d) {
                sawProps = true;
                auto *props = qobject_cast<accounts::TFrmCarrierProps *>(d);
                ASSERT_NE(props, nullptr);
                EXPECT_EQ(props->windowTitle(), QStringLiteral("Carrier Properties"));
                // The key box holds the expected key, or the typed name when no key is expected;
                // in these cases the two are the same text.
                EXPECT_EQ(named<QLineEdit>(props, "Edit1")->text(),
                          QString::fromLatin1(c.key).isEmpty() ? QString::fromLatin1(c.typed)
                                                               : QString::fromLatin1(c.key));
                EXPECT_EQ(named<QLineEdit>(props, "Edit2")->text(), QString::fromLatin1(c.typed));
                // The policy's dialog gives no contact.
                EXPECT_FALSE(named<QLineEdit>(props, "EdContact")->isEnabled());
                QTest::keyClicks(named<QLineEdit>(props, "EdPolicy1Ph"), QStringLiteral("555-7777"));
                QTest::keyClicks(named<QLineEdit>(props, "EdPolicy1Fax"), QStringLiteral("555-8888"));
                named<QPlainTextEdit>(props, "MemoPol1")
                    ->setPlainText(QStringLiteral("9 Elm St\nSuite 2\nBoston, MA 02101"));
                // Button1 is OK and Button2 is Cancel.
                named<QPushButton>(props, c.ok ? "Button1" : "Button2")->click();
            });
        auto *box = child<QComboBox>(QStringLiteral("CmbPOLICY3CAR"));
        // Selecting the box's text first makes the typed name replace "BCBS".
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(c.typed));
        // Emitting editingFinished starts the on-file check without moving the focus.
        emit box->lineEdit()->editingFinished();
        EXPECT_EQ(sawProps, c.answer == ui::Answer::Yes);
        EXPECT_EQ(dialogs.messageTexts(),
                  QStringList{QStringLiteral("This insurance carrier is not on file.  Do you want to add it?")});

        const QString key = QString::fromLatin1(c.key);
        // The table is reopened so it sees the row that the dialog wrote through its own table.
        carriers.close();
        carriers.open(folder + QStringLiteral("Carriers.dbf"));
        EXPECT_EQ(carriers.recordCount(), before + (key.isEmpty() ? 0 : 1));
        if (!key.isEmpty()) {
            carriers.setCurrentTag(QStringLiteral("CARRIER"));
            ASSERT_TRUE(carriers.findKey({key}));
            EXPECT_EQ(carriers.text(QStringLiteral("NAME")), QString::fromLatin1(c.typed));
            EXPECT_EQ(carriers.text(QStringLiteral("PHONE")), QStringLiteral("555-7777"));
            // The address typed with line feeds is stored with CRLF, while the policy label below
            // shows it with line feeds.
            EXPECT_EQ(carriers.memo(QStringLiteral("ADDRESS")),
                      QStringLiteral("9 Elm St\r\nSuite 2\r\nBoston, MA 02101"));
            EXPECT_EQ(box->currentText(), key);
            EXPECT_EQ(child<QLabel>(QStringLiteral("LblPolicy3Phone"))->text(), QStringLiteral("555-7777"));
            EXPECT_EQ(child<QLabel>(QStringLiteral("LblPolicy3Fax"))->text(), QStringLiteral("555-8888"));
            EXPECT_EQ(child<QLabel>(QStringLiteral("LblPolicy3Address"))->text(),
                      QStringLiteral("9 Elm St\nSuite 2\nBoston, MA 02101"));
        } else {
            // The list is emptied, and the details of the carrier it showed go with it.
            EXPECT_TRUE(box->currentText().isEmpty());
            for (const char *what : {"Phone", "Fax", "Address"})
                EXPECT_TRUE(child<QLabel>(QStringLiteral("LblPolicy3") + QLatin1String(what))->text().isEmpty())
                    << what;
            // Typing the account's own carrier again brings its details back.
            QTest::keyClicks(box->lineEdit(), QStringLiteral("BCBS"));
            emit box->lineEdit()->editingFinished();
            EXPECT_EQ(child<QLabel>(QStringLiteral("LblPolicy3Phone"))->text(), QStringLiteral("555-0202"));
            // Clearing the box again before leaving makes the stored POLICY3CAR empty for the
            // dropped cases.
            box->lineEdit()->clear();
        }
        // Leaving the list stores what it shows.
        emit box->lineEdit()->editingFinished();
        // Moving to the next account posts the edited row, so the stored value can be read from
        // the file.
        trigger(QStringLiteral("NavNext"));
        EXPECT_EQ(
            stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("POLICY3CAR"))
                .toString(),
            QString::fromLatin1(c.policyCarrier));
        // The cases share one folder, so policy 3 of A100 is written back to BCBS before the next
        // case.
        window.reset();
        // Put policy 3 back for the next case.
        dbf::Table accounts;
        accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
        accounts.setCurrentTag(QStringLiteral("ACTNUMBER"));
        ASSERT_TRUE(accounts.findKey({QStringLiteral("A100")}));
        accounts.edit();
        accounts.setText(QStringLiteral("POLICY3CAR"), QStringLiteral("BCBS"));
        accounts.post();
    }
}

TEST_F(AccountWindowDialogsTest, LabelDialogQueuesTheTickedBlocksInOrder)
{
    // The patient address goes into the label queue with CRLF breaks.
    const QString patientAddress = QStringLiteral("12 Oak Lane\r\nSpringfield, IL 62701");
    const struct Case
    {
        const char *name;
        QList<int> ticked; // blocks: 0 patient, 1 to 3 policies
        bool ok;
        QList<Label> queued;
    } cases[] = {
        {"patient and policy 3",
         {0, 3},
         true,
         {{QStringLiteral("Billing"), QStringLiteral("Patient Adams, Ann"), patientAddress, true},
          {QString(), QStringLiteral("Blue Plan"), QStringLiteral("1 Blue Way\r\nChicago, IL 60601"), true}}},
        {"policy 1 with its three lines",
         {1},
         true,
         {{QString(), QStringLiteral("Acme Health Plan"),
           QStringLiteral("PO Box 77\r\nSuite 4\r\nDenver, CO 80201"), true}}},
        {"nothing ticked", {}, true, {}},
        {"cancelled", {0, 1, 2, 3}, false, {}},
    };
    // One window serves all the cases; only the label queue is emptied between them.
    open(QStringLiteral("A100"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            dbf::Table t;
            t.open(folder + QStringLiteral("labels.dbf"));
            // Deleting the first row until the table reports eof empties the queue.
            for (t.first(); !t.eof(); t.first())
                t.deleteRecord();
        }
        bool saw = false;
        const Watch watch = whenModal(QStringLiteral("FrmAddLabel"), [&](QDialog *d) {
            saw = true;
            auto *dlg = qobject_cast<accounts::TFrmAddLabel *>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Add Label to Print Queue"));
            // The patient, policy 1 (on file), policy 2 (its key is not on file: empty), policy 3.
            EXPECT_EQ(named<QLineEdit>(dlg, "EdPatName")->text(), QStringLiteral("Patient Adams, Ann"));
            EXPECT_EQ(named<QLineEdit>(dlg, "EdPol1Name")->text(), QStringLiteral("Acme Health Plan"));
            EXPECT_TRUE(named<QLineEdit>(dlg, "EdPol2Name")->text().isEmpty());
            EXPECT_TRUE(named<QPlainTextEdit>(dlg, "MemoPol2Address")->toPlainText().isEmpty());
            EXPECT_EQ(named<QLineEdit>(dlg, "EdPol3Name")->text(), QStringLiteral("Blue Plan"));
            // Each block's attention line and tick, in the order of the blocks.
            const char *const blocks[] = {"Pat", "Pol1", "Pol2", "Pol3"};
            const auto contact = [&](int block) {
                return named<QLineEdit>(dlg, (QByteArray("Ed") + blocks[block] + "Contact").constData());
            };
            const auto tick = [&](int block) {
                return named<QCheckBox>(dlg, (QByteArray("CkBx") + blocks[block]).constData());
            };
            // Every block starts with an empty attention line and no tick.
            for (int i = 0; i < accounts::TFrmAddLabel::BlockCount; ++i) {
                EXPECT_TRUE(contact(i)->text().isEmpty());
                EXPECT_FALSE(tick(i)->isChecked());
            }
            // "Billing" is typed in every case but is queued only when the patient block (0) is
            // ticked.
            QTest::keyClicks(contact(0), QStringLiteral("Billing"));
            for (int i : c.ticked)
                tick(i)->click();
            // Cancel queues nothing, even with all four blocks ticked.
            named<QPushButton>(dlg, c.ok ? "BtnOK" : "BtnCancel")->click();
        });
        trigger(QStringLiteral("AddLabeltoPrintQueue1"));
        EXPECT_TRUE(saw);
        EXPECT_EQ(labels(), c.queued);
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(AccountWindowDialogsTest, KeysInTheNoteTextOpenTheNoteExceptScrollingAndShortcuts)
{
    {
        // The note is written before the window opens, so it is in the grid and the note text from
        // the start.
        dbf::Table notes;
        notes.open(folder + QStringLiteral("Working_Notes.dbf"));
        notes.append();
        notes.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
        notes.setDate(QStringLiteral("DATE"), QDate(2026, 3, 15));
        notes.setText(QStringLiteral("NOTEDESC"), QStringLiteral("Called the plan"));
        notes.setMemo(QStringLiteral("NOTE"), QStringLiteral("Spoke to Mary; resubmit by Friday."));
        notes.post();
    }
    const struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {
        {"a letter", Qt::Key_A, Qt::NoModifier, true},
        {"Enter", Qt::Key_Return, Qt::NoModifier, true},
        {"Down", Qt::Key_Down, Qt::NoModifier, false},
        {"Up", Qt::Key_Up, Qt::NoModifier, false},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, false},
        {"Alt+A", Qt::Key_A, Qt::AltModifier, false},
        {"the Shift key itself", Qt::Key_Shift, Qt::ShiftModifier, false},
        {"Ctrl+Shift+A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true},
    };
    // The note text is read-only, so a key that opens the note goes to the dialog instead of into
    // the text.
    open(QStringLiteral("A100"));
    auto *text = child<QTextEdit>(QStringLiteral("DBRichEditNote"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Spoke to Mary; resubmit by Friday."));
    auto *grid = child<QTableView>(QStringLiteral("DBGridNotes"));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date Created"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Note Description"));
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), qmk::DateFormat::formatDate(QDate(2026, 3, 15)));
    EXPECT_EQ(grid->toolTip(), QStringLiteral("Double Click Note to Edit"));
    // Each of the first two columns is at least as wide as its header's size hint.
    for (int c = 0; c < 2; ++c) // both titles read whole
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << c;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool opened = false;
        QString shownDate;
        const Watch watch = whenModal(QStringLiteral("FrmNotes"), [&](QDialog *d) {
            opened = true;
            shownDate = named<qmk::DateBox>(d, "EdDate")->text();
            EXPECT_EQ(named<QLineEdit>(d, "EdNoteDesc")->text(), QStringLiteral("Called the plan"));
            // Cancel leaves the note row unchanged.
            named<QPushButton>(d, "BtnCancel")->click();
        });
        QTest::keyClick(text, c.key, c.modifiers);
        // When no dialog is expected, the 60 ms wait gives a queued dialog time to show; when one
        // is expected the watch has already run, so no wait is needed.
        QTest::qWait(c.opens ? 0 : 60); // room for a dialog that should not come
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            EXPECT_EQ(shownDate, qmk::DateFormat::formatDate(QDate(2026, 3, 15)));
        }
        // After every key the notes table is back in Browse: Cancel ended any edit, and a key that
        // opened nothing started none.
        EXPECT_EQ(window->TblNotes.state(), dbf::Table::State::Browse);
    }
    // Closing the dialogs with Cancel kept the note as it was.
    EXPECT_EQ(
        stored(QStringLiteral("Working_Notes.dbf"), QStringLiteral("A100"), QStringLiteral("NOTEDESC")).toString(),
        QStringLiteral("Called the plan"));
}

TEST_F(AccountWindowDialogsTest, NoteDialogTakesTheShortDateFormat)
{
    // The short format has no zero padding, so today shows as 12/14/2026.
    qmk::DateFormat::setShortFormat(QStringLiteral("M/d/yyyy"));
    open(QStringLiteral("A200"));
    // Today is set after the window opens and before the new note, so the dialog takes its default
    // date when it opens.
    qmk::Clock::setToday(QDate(2026, 12, 14));
    const Watch watch = whenModal(QStringLiteral("FrmNotes"), [&](QDialog *d) {
        qmk::DateBox *date = named<qmk::DateBox>(d, "EdDate");
        EXPECT_EQ(date->text(), QStringLiteral("12/14/2026"));
        // What the user types is read in the same format.
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("3/5/2026"));
        EXPECT_EQ(date->date(), QDate(2026, 3, 5));
        // setDate writes the date in the same unpadded format.
        date->setDate(QDate(2026, 3, 5));
        EXPECT_EQ(date->text(), QStringLiteral("3/5/2026"));
        QTest::keyClicks(named<QLineEdit>(d, "EdNoteDesc"), QStringLiteral("Typed date"));
        named<QPushButton>(d, "BtnOK")->click();
    });
    trigger(QStringLiteral("NewNote1"));
    // The format is cleared before the stored date is read; the value read is a QDate, so the
    // format has no effect on it.
    qmk::DateFormat::setShortFormat(QString());
    EXPECT_EQ(stored(QStringLiteral("Working_Notes.dbf"), QStringLiteral("A200"), QStringLiteral("DATE")).toDate(),
              QDate(2026, 3, 5));
    // The new note is current in the grid at once.
    EXPECT_EQ(child<QTableView>(QStringLiteral("DBGridNotes"))->model()->rowCount(), 1);
}

TEST_F(AccountWindowDialogsTest, RefusedMoveLeavesTheWindowOnTheSameAccount)
{
    const struct Case
    {
        const char *name;
        const char *destination;
        bool moves;
    } cases[] = {
        {"its own group", "Working", false},
        {"the number is taken there", "Resolved", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // A200 is the account the window stands on when the move starts.
        open(QStringLiteral("A200")); // after Adams in name order, so "the first account" is another
        bool gaugeShownAtMessage = false;
        // At the moment the "already exists" message is shown, the hook checks whether a gauge
        // window is visible; it must not be.
        dialogs.setHook([&](const ui::DialogCall &call) {
            if (call.text.contains(QStringLiteral("already exists")))
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (qobject_cast<qmk::TFrmGauge *>(w) && w->isVisible())
                        gaugeShownAtMessage = true;
        });
        // Selects the grid row whose first column equals the destination's name, then
        // double-clicks it to choose that group.
        const Watch watch = whenModal(QStringLiteral("FrmOpenFile"), [&](QDialog *d) {
            auto *picker = qobject_cast<qmk::TFrmOpenFile *>(d);
            auto *groups = named<QTableView>(picker, "DBGrid1");
            for (int r = 0; r < groups->model()->rowCount(); ++r) {
                const QModelIndex i = groups->model()->index(r, 0);
                if (i.data().toString() == QLatin1String(c.destination))
                    groups->setCurrentIndex(i);
            }
            picker->DBGrid1DblClick();
        });
        // A scripted Yes is queued for a yes/no question the move may ask before it runs.
        dialogs.pushAnswer(ui::Answer::Yes);
        trigger(QStringLiteral("MoveAccount1"));
        dialogs.setHook({});
        EXPECT_TRUE(dialogs.messageTexts().contains(
            QStringLiteral("Account Number A200 already exists in the destination account group.")))
            << dialogs.messageTexts().join('\n').toStdString();
        EXPECT_FALSE(gaugeShownAtMessage);
        // After the refusal both the table cursor and the number label still show A200.
        EXPECT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A200"));
        EXPECT_EQ(child<QLabel>(QStringLiteral("LblACTNUMBER"))->text(), QStringLiteral("A200"));
        EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A200"), QStringLiteral("ACTNAME"))
                      .toString(),
                  QStringLiteral("Baker, Cole"));
        window.reset();
    }
}

TEST_F(AccountWindowDialogsTest, LookupShowsMoneyInTheProgramsFormat)
{
    open(QStringLiteral("A100"));
    bool saw = false;
    const Watch watch = whenModal(QStringLiteral("FrmAcctLookup"), [&](QDialog *d) {
        saw = true;
        auto *lookup = qobject_cast<accounts::TFrmAcctLookup *>(d);
        const QAbstractItemModel *m = qmktest::named<QTableView>(lookup, "DBGrid1")->model();
        int column = -1;
        // The Total Charges column is found by its header caption rather than by position.
        for (int i = 0; i < m->columnCount(); ++i)
            if (m->headerData(i, Qt::Horizontal).toString() == QLatin1String("Total Charges"))
                column = i;
        ASSERT_GE(column, 0);
        // The seeded charge of 1250.5 is shown as "$1,250.50".
        EXPECT_EQ(m->index(0, column).data().toString(), QStringLiteral("$1,250.50"));
        lookup->reject();
    });
    trigger(QStringLiteral("ListAccounts2"));
    EXPECT_TRUE(saw);
}

TEST_F(AccountWindowDialogsTest, TabLeavesTheAddressAndTheToolbarHasNoCancel)
{
    open(QStringLiteral("A100"));
    // The window has no NavCancel action.
    EXPECT_EQ(window->findChild<QAction *>(QStringLiteral("NavCancel")), nullptr);
    auto *letters = child<QTableView>(QStringLiteral("DBGridLetters"));
    QStringList captions;
    for (int i = 0; i < letters->model()->columnCount(); ++i)
        captions << letters->model()->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(
        captions,
        (QStringList{QStringLiteral("Date Created"), QStringLiteral("Description"), QStringLiteral("Letter Name"),
                     QStringLiteral("First Printed"), QStringLiteral("Last Printed")}));
    EXPECT_EQ(letters->toolTip(), QStringLiteral("Double Click Letter to Edit or Print"));
    for (const char *name : {"MemoPATADDRESS", "MemoSTATNOTE"}) {
        auto *memo = child<QPlainTextEdit>(QLatin1String(name));
        const QString before = memo->toPlainText();
        QTest::keyClick(memo, Qt::Key_Tab);
        // Tab moves the focus out of the memo instead of typing a tab character.
        EXPECT_EQ(memo->toPlainText(), before) << name; // no tab character typed
        EXPECT_TRUE(memo->tabChangesFocus()) << name;
    }
}

// Each delivered starter letter, merged for an account and printed, queues a label that
// carries the attention line, the plan's name and its address.
TEST_F(AccountWindowDialogsTest, EveryDeliveredLetterPrintedQueuesThePlansAddress)
{
    qmk::Clock::setToday(QDate(2026, 12, 14));
    QList<std::pair<QString, QByteArray>> delivered;
    {
        // Only master letters whose LETTER memo has content are collected.
        dbf::Table master;
        master.open(folder + QStringLiteral("MasterLetters.dbf"));
        for (master.first(); !master.eof(); master.next())
            if (!master.memoBytes(QStringLiteral("LETTER")).isEmpty())
                delivered << std::make_pair(master.text(QStringLiteral("LETTERNAME")),
                                            master.memoBytes(QStringLiteral("LETTER")));
    }
    ASSERT_GE(delivered.size(), 18);
    open(QStringLiteral("A100"));
    int n = 0;
    for (const auto &[name, letter] : delivered) {
        SCOPED_TRACE(name.toStdString());
        {
            dbf::Table t;
            t.open(folder + QStringLiteral("labels.dbf"));
            for (t.first(); !t.eof(); t.first())
                t.deleteRecord();
        }
        // The letter row is appended through the window's own TblLetters, so the window sees it
        // without reloading.
        window->TblLetters.append();
        window->TblLetters.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
        window->TblLetters.setText(QStringLiteral("LETTERNAME"), name);
        window->TblLetters.setMemoBytes(QStringLiteral("LETTER"),
                                        qmk::LetterComposer::composeRtf(qmk::LetterLayout{}, letter));
        window->TblLetters.post();
        // Each letter prints to its own numbered PDF, so no print overwrites another.
        dialogs.pushPrintToFile(dir.file(QStringLiteral("letter%1.pdf").arg(n++)));
        trigger(QStringLiteral("PrintLetter1"));
        const QList<Label> queued = labels();
        ASSERT_EQ(queued.size(), 1);
        // Each letter queues exactly one label, with the attention line "Appeals Department" and
        // A100's policy 1 carrier name and address.
        EXPECT_EQ(queued[0],
                  (Label{QStringLiteral("Appeals Department"), QStringLiteral("Acme Health Plan"),
                         QStringLiteral("PO Box 77\nSuite 4\nDenver, CO 80201"), true}));
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
}

// The main window tells the account window it is no longer active whenever the focus goes
// elsewhere, another program included, which can happen while the note dialog or the letter
// editor is open on a row of the account. That row stays the dialog's: locked, unposted, and
// saved or dropped only by the dialog's own OK or Cancel.
TEST_F(AccountWindowDialogsTest, LosingTheFocusUnderANoteOrLetterLeavesTheRowToItsDialog)
{
    // Each case starts from one note and one letter of the account.
    auto seed = [&] {
        // Each case first deletes every note and letter, then writes one of each for A100.
        for (const char *file : {"Working_Notes.dbf", "Working_Letters.dbf"}) {
            dbf::Table t;
            t.open(folder + QLatin1String(file));
            for (t.first(); !t.eof(); t.first())
                t.deleteRecord();
        }
        dbf::Table notes;
        notes.open(folder + QStringLiteral("Working_Notes.dbf"));
        notes.append();
        notes.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
        notes.setDate(QStringLiteral("DATE"), QDate(2026, 3, 15));
        notes.setText(QStringLiteral("NOTEDESC"), QStringLiteral("Called the plan"));
        notes.setMemo(QStringLiteral("NOTE"), QStringLiteral("Spoke to Mary."));
        notes.post();
        dbf::Table letters;
        letters.open(folder + QStringLiteral("Working_Letters.dbf"));
        letters.append();
        letters.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
        letters.setText(QStringLiteral("LETTERNAME"), QStringLiteral("Appeal"));
        letters.setText(QStringLiteral("DESC"), QStringLiteral("First appeal"));
        letters.setMemoBytes(
            QStringLiteral("LETTER"),
            qmk::LetterComposer::composeRtf(qmk::LetterLayout{}, QByteArray("{\\rtf1 Dear Sir,\\par}")));
        letters.post();
    };
    const struct Case
    {
        const char *name;
        const char *action;
        // Selects OK or Cancel for a note; the letter case only saves.
        bool keep;             // OK (save) or Cancel
        const char *noteDescs; // the account's notes afterwards, or nullptr for a letter case
    } cases[] = {
        {"new note kept", "NewNote1", true, "Called the plan|Typed away"},
        {"new note cancelled", "NewNote1", false, "Called the plan"},
        {"note changed", "EditNote1", true, "Called the planTyped away"},
        {"note change cancelled", "EditNote1", false, "Called the plan"},
        {"letter saved", "EditLetter1", true, nullptr},
    };
    auto storedNotes = [&] {
        dbf::Table t;
        t.open(folder + QStringLiteral("Working_Notes.dbf"));
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            if (t.text(QStringLiteral("ACTNUMBER")) == QStringLiteral("A100"))
                out << t.text(QStringLiteral("NOTEDESC"));
        return out.join('|');
    };
    // Reads the first letter row, which seed leaves as the only one.
    auto storedLetter = [&] {
        dbf::Table t;
        t.open(folder + QStringLiteral("Working_Letters.dbf"));
        t.first();
        QTextDocument doc;
        richtext::Memo::load(t.memoBytes(QStringLiteral("LETTER")), &doc);
        return doc.toPlainText();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        seed();
        open(QStringLiteral("A100"));
        bool acted = false;
        // Types into the dialog, loses the focus and gets it back, then closes the dialog.
        auto act = [&](dbf::Table &row, QWidget *typeInto, const std::function<void()> &finish) {
            acted = true;
            QTest::keyClicks(typeInto, QStringLiteral("Typed away"));
            // Typing has put the row into Insert or Edit before the focus is lost.
            ASSERT_NE(row.state(), dbf::Table::State::Browse);
            window->FormDeactivate();
            // Still the dialog's row: unposted, and locked against other workstations.
            EXPECT_NE(row.state(), dbf::Table::State::Browse);
            // Only an existing row in Edit has a record to lock: another Table on the same file,
            // at the same bookmark, must see it locked.
            if (row.state() == dbf::Table::State::Edit) {
                dbf::Table other;
                other.open(row.path());
                ASSERT_TRUE(other.gotoBookmark(row.bookmark()));
                EXPECT_TRUE(other.isRecordLocked());
            }
            window->FormActivate();
            finish();
        };
        Watch watch;
        if (c.noteDescs) {
            watch = whenModal(QStringLiteral("FrmNotes"), [&](QDialog *d) {
                auto *description = named<QLineEdit>(d, "EdNoteDesc");
                // The cursor goes to the end so that the typed text follows "Called the plan".
                description->setCursorPosition(description->text().size());
                act(window->TblNotes, description,
                    [&] { named<QPushButton>(d, c.keep ? "BtnOK" : "BtnCancel")->click(); });
            });
        } else {
            watch = whenModal(QStringLiteral("FrmEditor"), [&](QDialog *d) {
                auto *editor = qobject_cast<letters::TFrmEditor *>(d);
                ASSERT_NE(editor, nullptr);
                QTextEdit *text = editor->textEdit();
                text->moveCursor(QTextCursor::End);
                act(window->TblLetters, text, [&] {
                    // Saving through the editor's FileSaveItem action is what must post the letter
                    // row.
                    QAction *save = qmktest::named<QAction>(d, "FileSaveItem");
                    ASSERT_NE(save, nullptr);
                    save->trigger();
                });
            });
        }
        trigger(QString::fromLatin1(c.action));
        EXPECT_TRUE(acted);
        // Once the dialog is closed, both tables must be back in Browse.
        EXPECT_EQ(window->TblNotes.state(), dbf::Table::State::Browse);
        EXPECT_EQ(window->TblLetters.state(), dbf::Table::State::Browse);
        if (c.noteDescs)
            EXPECT_EQ(storedNotes(), QString::fromLatin1(c.noteDescs));
        else
            EXPECT_TRUE(storedLetter().contains(QStringLiteral("Typed away"))) << storedLetter().toStdString();
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
        window.reset();
    }
}

// A carrier name the user declines to add is not kept behind the emptied list: the account's
// policy carrier is emptied with it and stays so when the user comes back to the account.
TEST_F(AccountWindowDialogsTest, RefusedCarrierLeavesThePolicyEmptyInTheStoredAccount)
{
    const struct Case
    {
        const char *name;
        ui::Answer answer;
    } cases[] = {
        {"not added", ui::Answer::No},
        {"properties cancelled", ui::Answer::Yes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        open(QStringLiteral("A100")); // policy 3 is Blue Plan
        dialogs.pushAnswer(c.answer);
        // Only the Yes case opens the properties dialog, and there it is cancelled; with No the
        // watch never acts.
        const Watch watch = whenModal(QStringLiteral("FrmCarrierProps"),
                                      [](QDialog *d) { named<QPushButton>(d, "Button2")->click(); });
        auto *box = child<QComboBox>(QStringLiteral("CmbPOLICY3CAR"));
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("Prairie Mutual"));
        emit box->lineEdit()->editingFinished();
        EXPECT_TRUE(box->currentText().isEmpty());
        trigger(QStringLiteral("NavNext"));
        // The stored carrier is a null value, not the refused name.
        EXPECT_EQ(
            stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A100"), QStringLiteral("POLICY3CAR")),
            QVariant());
        // Going back to A100 reloads it from the table, and the policy stays empty.
        window->ProcessGridClick(QStringLiteral("A100"));
        EXPECT_TRUE(box->currentText().isEmpty()) << box->currentText().toStdString();
        EXPECT_TRUE(child<QLabel>(QStringLiteral("LblPolicy3Phone"))->text().isEmpty());
        window.reset();
        // POLICY3CAR is written back to BCBS for the next case.
        dbf::Table t;
        t.open(folder + QStringLiteral("Working_Accounts.dbf"));
        t.setCurrentTag(QStringLiteral("ACTNUMBER"));
        ASSERT_TRUE(t.findKey({QStringLiteral("A100")}));
        t.edit();
        t.setText(QStringLiteral("POLICY3CAR"), QStringLiteral("BCBS"));
        t.post();
    }
}

// Dates are typed into the note dialog as they come: with or without separators, in the
// workstation's order; Tab goes on to the next box; what is no date is refused at OK, naming the
// box, and the dialog stays open on it.
TEST_F(AccountWindowDialogsTest, NoteDatesAreTakenAsTypedOrRefusedNamingTheBox)
{
    const struct Case
    {
        const char *name;
        const char *format;
        const char *typed;
        QDate stored; // null: refused
        const char *message;
    } cases[] = {
        {"separators, short month", "MM/dd/yyyy", "2/28/2026", QDate(2026, 2, 28), ""},
        {"separators, two digits", "MM/dd/yyyy", "02/28/2026", QDate(2026, 2, 28), ""},
        {"no separators", "MM/dd/yyyy", "12162026", QDate(2026, 12, 16), ""},
        {"no separators, short year", "M/d/yyyy", "022826", QDate(2026, 2, 28), ""},
        {"day first", "dd.MM.yyyy", "28.2.2026", QDate(2026, 2, 28), ""},
        {"no such day", "MM/dd/yyyy", "2/30/2026", QDate(), "'2/30/2026' is not a valid date for Note Date."},
        {"letters", "MM/dd/yyyy", "next week", QDate(), "'next week' is not a valid date for Note Date."},
        {"empty", "MM/dd/yyyy", "", QDate(), "Please type a date in Note Date (as 12/31/2026)."},
    };
    qmk::Clock::setToday(QDate(2026, 12, 14));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qmk::DateFormat::setShortFormat(QString::fromLatin1(c.format));
        dialogs.clear();
        open(QStringLiteral("A200"));
        bool stayedOpen = false;
        const Watch watch = whenModal(QStringLiteral("FrmNotes"), [&](QDialog *d) {
            // The dialog is shown so that setFocus and Tab act on it as they would on screen.
            d->show();
            QLineEdit *description = named<QLineEdit>(d, "EdNoteDesc");
            qmk::DateBox *date = named<qmk::DateBox>(d, "EdDate");
            QTest::keyClicks(description, QStringLiteral("Dated"));
            // Tab from the description into the date, type over it, Tab on to the note text.
            description->setFocus();
            QTest::keyClick(description, Qt::Key_Tab);
            date->selectAll();
            // del() removes the selected date, so the typed text starts from an empty box.
            date->del();
            QTest::keyClicks(date, QString::fromLatin1(c.typed));
            QTest::keyClick(date, Qt::Key_Tab);
            named<QPushButton>(d, "BtnOK")->click();
            // A refused date keeps the dialog open, so its visibility after OK tells a refusal
            // from an accepted date.
            stayedOpen = d->isVisible();
            if (stayedOpen) {
                EXPECT_EQ(date->text(), QString::fromLatin1(c.typed)); // kept to put right
                named<QPushButton>(d, "BtnCancel")->click();
            }
        });
        trigger(QStringLiteral("NewNote1"));
        EXPECT_EQ(stayedOpen, !c.stored.isValid());
        // An empty expected message means no message was shown at all.
        EXPECT_EQ(dialogs.messageTexts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(
            stored(QStringLiteral("Working_Notes.dbf"), QStringLiteral("A200"), QStringLiteral("DATE")).toDate(),
            c.stored);
        window.reset();
        dbf::Table t;
        t.open(folder + QStringLiteral("Working_Notes.dbf"));
        // Every note is removed so that the next case reads only its own stored date.
        for (t.first(); !t.eof(); t.first())
            t.deleteRecord();
    }
    // Clears the short date format set by the last case.
    qmk::DateFormat::setShortFormat(QString());
}

} // namespace
