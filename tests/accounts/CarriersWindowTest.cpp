/*
 * Drives the carriers list window through its buttons, grid and modal dialogs against a fresh data
 * folder, then reads Carriers.dbf directly to check what was stored. SetUp builds the folder from
 * the source data with a fixed admin password hash, resets the application state and points it at
 * that folder. Message boxes go through ScriptedDialogs, which answers from a queue filled by
 * pushAnswer and records each text shown. The new-carrier and properties windows are answered by
 * CarrierModalScript, one step per dialog in the order they open. Rows are compared as sorted
 * CARRIER|NAME|PHONE strings, so record order never matters.
 */
#include "accounts/TFrmCarrierProps.h"
#include "accounts/TFrmCarriers.h"
#include "accounts/TFrmNewCarrier.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

using qmktest::named;

namespace {

const QString &carrierAdminHash()
{
    // A function-local static, so the hash is computed on first use and reused by every test in
    // this file.
    static const QString hash = qmk::DataFolderMaker::hashPassword("x");
    return hash;
}

// Acts on each modal dialog as it comes up, one step per dialog.
class CarrierModalScript
{
public:
    using Step = std::function<void(QWidget *)>;
    explicit CarrierModalScript(std::deque<Step> steps)
        : mSteps(std::move(steps))
    {
        // With no steps nothing is watched and done() is already true.
        if (mSteps.empty())
            return;
        // Each step is popped before it runs, so a modal that opens while a step is still running
        // finds the next step at the front. The lambda returns false after the last step, which
        // ends the watch.
        mWatch = qmktest::whileModals([this](QWidget *w) {
            Step step = std::move(mSteps.front());
            mSteps.pop_front();
            step(w);
            return !mSteps.empty();
        });
    }
    // Tests check this after the triggering click to prove that every expected dialog really
    // appeared.
    bool done() const { return mSteps.empty(); }

private:
    std::deque<Step> mSteps;
    // Declared after mSteps, so it is destroyed first and the watch ends before the deque its
    // lambda uses goes away.
    qmktest::ScopedModalWatch mWatch;
};

// Step for the new-carrier dialog: the name goes into Edit1, then OK.
CarrierModalScript::Step typeName(const QString &name)
{
    return [name](QWidget *w) {
        named<QLineEdit>(w, "Edit1")->setText(name);
        named<QPushButton>(w, "BtnOK")->click();
    };
}

// Step for the properties dialog. A null phone leaves the phone field untouched, while an empty
// non-null string would clear it. ok chooses Button1; false presses Button2, which the tests treat
// as cancel.
CarrierModalScript::Step props(const QString &phone, bool ok = true)
{
    return [phone, ok](QWidget *w) {
        if (!phone.isNull())
            named<QLineEdit>(w, "EdPolicy1Ph")->setText(phone);
        named<QPushButton>(w, ok ? "Button1" : "Button2")->click();
    };
}

class CarriersWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(folder.path(), carrierAdminHash());
        // Resetting before setting the folder keeps state from an earlier test out of this one.
        qmk::appState().reset();
        qmk::appState().setDataFolder(folder.path());
    }

    // Writes through its own table handle and posts, so the row is on disk before the window under
    // test opens the table.
    void addCarrier(const QString &key, const QString &name)
    {
        dbf::Table t;
        t.open(folder.file("Carriers.dbf"));
        t.append();
        t.setText("CARRIER", key);
        t.setText("NAME", name);
        t.post();
    }

    // CARRIER|NAME|PHONE of every row, sorted.
    QStringList rows()
    {
        dbf::Table t;
        t.open(folder.file("Carriers.dbf"));
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("CARRIER") + "|" + t.text("NAME") + "|" + t.text("PHONE");
        out.sort();
        return out;
    }
    // Lets the expected lists be written in any order and still compare equal to rows().
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    void runNew(accounts::TFrmCarriers &w, std::deque<CarrierModalScript::Step> steps)
    {
        // The watch must exist before the click, because the click is what brings up the first
        // dialog.
        CarrierModalScript script(std::move(steps));
        named<QPushButton>(w, "BtnNew")->click();
        EXPECT_TRUE(script.done());
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    // Collects every message text and supplies the answers queued with pushAnswer.
    ui::ScriptedDialogs dialogs;
};

TEST_F(CarriersWindowTest, NewCarriersGetTheirNameAsKeyOrTheNextFreeNumber)
{
    accounts::TFrmCarriers w;
    w.show();
    QPushButton *del = named<QPushButton>(w, "BtnDelete");
    // With an empty table there is no current carrier, so Delete and Properties start disabled.
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(named<QPushButton>(w, "BtnProperties")->isEnabled());
    runNew(w, {typeName("Mutual Health"), props("555-0100")});
    EXPECT_TRUE(del->isEnabled());
    for (int i = 0; i < 2; ++i) {
        dialogs.pushAnswer(ui::Answer::Yes);
        // The second and third adds repeat the name, so each needs the queued Yes. They end up
        // keyed "Mutual Health1" and "Mutual Health2", the next free numbers after the bare name.
        runNew(w, {typeName("Mutual Health"), props(QString())});
    }
    EXPECT_EQ(rows(),
              sorted({"Mutual Health|Mutual Health|555-0100", "Mutual Health1|Mutual Health|",
                      "Mutual Health2|Mutual Health|"}));
    // Only the first duplicate warning is checked; the second carries the same text.
    EXPECT_EQ(dialogs.messageTexts().value(0),
              "A Carrier named Mutual Health already exists.  Are you sure you want to add this new carrier.");
    EXPECT_EQ(w.model()->rowCount(), 3);
}

TEST_F(CarriersWindowTest, KeysStayUniqueForLongNamesAndNamesThatAreKeys)
{
    // The keys expected below stay 80 characters long. The first key is the name itself; later
    // ones drop the last L to fit the digit, giving 79 Ls plus "1", then 79 Ls plus "2".
    const QString longName = QString(80, 'L');
    // Key "Acme1" with name "Acme" means typing "Acme1" matches no carrier name but does match a
    // key. The new row therefore gets "Acme11".
    addCarrier("Acme1", "Acme");
    accounts::TFrmCarriers w;
    w.show();
    for (int i = 0; i < 3; ++i) {
        dialogs.pushAnswer(ui::Answer::Yes);
        runNew(w, {typeName(longName), props(QString())});
    }
    // A name that is already another carrier's key gets a number too.
    runNew(w, {typeName("Acme1"), props(QString())});
    EXPECT_EQ(rows(),
              sorted({"Acme1|Acme|", "Acme11|Acme1|", longName + "|" + longName + "|",
                      QString(79, 'L') + "1|" + longName + "|", QString(79, 'L') + "2|" + longName + "|"}));
}

TEST_F(CarriersWindowTest, RefusedOrCancelledNewCarriersStoreNothing)
{
    addCarrier("Acme", "Acme");
    accounts::TFrmCarriers w;
    w.show();
    const struct
    {
        QString name;
        std::optional<ui::Answer> answer;
        QString message;
    } cases[] = {
        {"   ", std::nullopt, "The Carrier cannot be blank."},
        {"", std::nullopt, "The Carrier cannot be blank."},
        {"Acme", ui::Answer::No,
         "A Carrier named Acme already exists.  Are you sure you want to add this new carrier."},
        {"Acme", ui::Answer::Cancel,
         "A Carrier named Acme already exists.  Are you sure you want to add this new carrier."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Cleared per case so messageTexts() holds only this case's message.
        dialogs.clear();
        if (c.answer)
            dialogs.pushAnswer(*c.answer);
        bool stayedOpen = false;
        // After OK the step records whether the dialog is still visible, since a refused entry
        // keeps it open. It then presses Cancel so the click in runNew can return.
        runNew(w, {[&](QWidget *d) {
                   named<QLineEdit>(d, "Edit1")->setText(c.name);
                   named<QPushButton>(d, "BtnOK")->click();
                   stayedOpen = d->isVisible();
                   named<QPushButton>(d, "BtnCancel")->click();
               }});
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(dialogs.messageTexts(), QStringList{c.message});
    }
    // Cancel in the properties after "New..." drops the new row.
    runNew(w, {typeName("Zenith"), props("1", false)});
    EXPECT_EQ(rows(), QStringList{"Acme|Acme|"});
}

TEST_F(CarriersWindowTest, PropertiesEditTheCurrentCarrierFromButtonAndEnterKey)
{
    addCarrier("Acme", "Acme");
    addCarrier("Blue", "Blue Cross");
    accounts::TFrmCarriers w;
    w.show();
    QTableView *grid = named<QTableView>(w, "DBGrid1");
    // Rows Acme and Blue: row 1 is Blue, so the properties should open on key "Blue".
    grid->selectRow(1);
    {
        CarrierModalScript script({[](QWidget *d) {
            const QLineEdit *key = named<QLineEdit>(d, "Edit1");
            EXPECT_EQ(key->text(), "Blue");
            // The key cannot be changed from the properties; only the other fields are editable.
            EXPECT_TRUE(key->isReadOnly());
            named<QPlainTextEdit>(d, "MemoPol1")->setPlainText("PO Box 1\nChicago");
            props("555-0199")(d);
        }});
        named<QPushButton>(w, "BtnProperties")->click();
        EXPECT_TRUE(script.done());
    }
    {
        // Return on the grid opens the same dialog. Cancelling it discards "changed", so the phone
        // saved by the first dialog stays 555-0199.
        CarrierModalScript script({props("changed", false)});
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(rows(), sorted({"Acme|Acme|", "Blue|Blue Cross|555-0199"}));
    dbf::Table t;
    t.open(folder.file("Carriers.dbf"));
    t.setCurrentTag("CARRIER");
    ASSERT_TRUE(t.findKey({"Blue"}));
    EXPECT_EQ(t.memo("ADDRESS"), "PO Box 1\r\nChicago"); // stored with CR LF as every memo
}

TEST_F(CarriersWindowTest, PropertiesOfACarrierBeingEditedElsewhereAreRefused)
{
    addCarrier("Acme", "Acme");
    accounts::TFrmCarriers w;
    w.show();
    // A second handle holding the only row in edit acts as another workstation, so the window must
    // refuse to open its properties.
    dbf::Table other;
    other.open(folder.file("Carriers.dbf"));
    other.first();
    other.edit();
    named<QPushButton>(w, "BtnProperties")->click();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"This carrier is being changed at another workstation.  Please try again later."});
    // Releases the other handle's edit before the table closes.
    other.cancel();
}

TEST_F(CarriersWindowTest, DeleteAsksFirst)
{
    addCarrier("Acme", "Acme");
    addCarrier("Blue", "Blue Cross");
    accounts::TFrmCarriers w;
    w.show();
    named<QTableView>(w, "DBGrid1")->selectRow(0);
    QPushButton *del = named<QPushButton>(w, "BtnDelete");
    // No leaves both rows. The same question appears again for Yes because Acme is still the
    // current row.
    dialogs.pushAnswer(ui::Answer::No);
    del->click();
    EXPECT_EQ(rows().size(), 2);
    dialogs.pushAnswer(ui::Answer::Yes);
    del->click();
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"Do you want to delete Acme?", "Do you want to delete Acme?"}));
    EXPECT_EQ(rows(), QStringList{"Blue|Blue Cross|"});
    dialogs.pushAnswer(ui::Answer::Yes);
    del->click();
    EXPECT_TRUE(rows().isEmpty());
    // Once the last carrier is deleted there is no current row, so both buttons turn off again.
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(named<QPushButton>(w, "BtnProperties")->isEnabled());
}

TEST_F(CarriersWindowTest, FindMovesToTheNearestNameAsYouType)
{
    for (const char *name : {"Aetna", "Blue Cross", "Blue Shield", "Cigna"})
        addCarrier(name, name);
    accounts::TFrmCarriers w;
    w.show();
    const struct
    {
        QString typed;
        int row;
    } cases[] = {{"B", 1}, {"Blue S", 2}, {"C", 3}, {"Zz", 3}, {"", 0}};
    QLineEdit *find = named<QLineEdit>(w, "Edit1");
    const QTableView *grid = named<QTableView>(w, "DBGrid1");
    for (const auto &c : cases) {
        find->setText(c.typed);
        EXPECT_EQ(grid->currentIndex().row(), c.row) << c.typed.toStdString();
    }
}

TEST_F(CarriersWindowTest, AWindowWhoseTableCannotOpenClosesItself)
{
    // Removing the file makes the window's table open fail in its constructor.
    ASSERT_TRUE(QFile::remove(folder.file("Carriers.dbf")));
    QPointer<accounts::TFrmCarriers> w = new accounts::TFrmCarriers;
    // With delete-on-close, the window's own close deletes it and the QPointer becomes null, which
    // is what the wait below detects.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The failure is known right after construction, before the window is shown.
    EXPECT_TRUE(w->openFailed());
    EXPECT_TRUE(qmk::appState().LetterTableOpenFailed);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"Unable to open the file: " + folder.file("Carriers.dbf")
                          + "\nthe table file does not exist"});
    w->show();
    // The window closes itself once shown; qWaitFor keeps the event loop running until that
    // happens.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return w.isNull(); }));
}

} // namespace
