/*
 * Widget tests for the label printing window. Each test starts from a fresh data folder, a
 * temporary INI file, scripted dialogs, and a font picker that always answers Courier New 12.
 * Helpers add queue rows through their own handle, open the window, and find named children.
 * choose() picks a combo entry the way a user does by also emitting activated. printToPdf()
 * scripts the next print dialog to a file and clicks Button5. Results are read from the PDF with
 * pdfinfo and pdftotext, and from the window's sheet and printed count, the shared queue table and
 * the stored INI.
 */
#include "letters/LabelInfoDialog.h"
#include "letters/LabelPreview.h"
#include "letters/LabelPrintQueue.h"
#include "letters/TFrmPrintLabels.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/ForceClose.h"
#include "platform/ini/IniFile.h"
#include "platform/reportkit/ReportPreview.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include "letters/LabelStock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using letters::LabelPrintQueue;
using letters::TFrmPrintLabels;

namespace {

QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // Waits up to 20 seconds and returns only stdout, so a tool that fails to start yields empty
    // text.
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString pdfPageSize(const QString &pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Page size:")))
            return line.mid(10).simplified();
    return {};
}

class LabelsWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        useFreshDataFolder(folder);
        TFrmPrintLabels::setFontPicker([](const letters::LabelFont &, QWidget *) {
            // Both the current font and the parent are ignored, so every font button gets Courier
            // New 12.
            return std::optional<letters::LabelFont>(letters::LabelFont{QStringLiteral("Courier New"), 12});
        });
    }
    void TearDown() override
    {
        // form may still be null here, and deleting null does nothing.
        delete form;
        TFrmPrintLabels::setFontPicker({});
    }
    void addRows(std::initializer_list<letters::LabelAddressee> rows)
    {
        // This handle closes at the end of the call, before the window opens the queue itself.
        dbf::Table queue;
        ASSERT_TRUE(LabelPrintQueue::open(queue));
        for (const auto &r : rows)
            LabelPrintQueue::add(queue, r);
    }
    void openWindow()
    {
        form = new TFrmPrintLabels;
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    template <typename T> T *child(const char *name)
    {
        auto *w = qmktest::named<T>(form, name);
        // A missing child fails the test by name but still returns null.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char *name) { return child<QLineEdit>(name)->text(); }
    void choose(const char *combo, const QString &entry)
    {
        auto *box = child<QComboBox>(combo);
        // Setting the index alone does not emit activated, which Qt sends only for a user's
        // choice. The signal is emitted by hand so the window's handler runs. findText returns -1
        // for an entry that is not listed.
        box->setCurrentIndex(box->findText(entry));
        emit box->activated(box->currentIndex());
    }
    QString printToPdf(const QString &name)
    {
        const QString pdf = folder.file(name);
        dialogs.pushPrintToFile(pdf);
        QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
        // The path is returned whether or not a file was written, so callers check whether it
        // exists.
        return pdf;
    }

    qmktest::TempFolder folder;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    TFrmPrintLabels *form = nullptr;
};

TEST_F(LabelsWindow, EmptyQueueOffersNoQueueCommandsAndPrintsNothing)
{
    openWindow();
    for (const char *b : {"BtnSelectAll", "BtnUnMarkAll", "BtnRemoveAll"})
        EXPECT_FALSE(child<QPushButton>(b)->isEnabled()) << b;
    const QString pdf = printToPdf(QStringLiteral("empty.pdf"));
    EXPECT_FALSE(QFile::exists(pdf));
    // Nothing ticked means nothing printed: no PDF and a count of 0.
    EXPECT_EQ(form->lastPrintedCount(), 0);
}

TEST_F(LabelsWindow, OpensWithTheDefaultSettingsAndTheStartingSheet)
{
    openWindow();
    EXPECT_EQ(child<QComboBox>("PaperSize")->currentText(), QStringLiteral("Letter (8 1/2in x 11in)"));
    EXPECT_EQ(child<QComboBox>("CmBxLabelType")->currentText(), QStringLiteral("Avery Address 5160"));
    EXPECT_EQ(text("EdMarginLeft"), QStringLiteral("0.188"));
    EXPECT_TRUE(child<QRadioButton>("RdTall")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("CkBxDontPrint")->isChecked());
    // The sheet is that of the stock shown, from the start.
    EXPECT_DOUBLE_EQ(form->labelSheet().labelWidth, 2.625);
    EXPECT_DOUBLE_EQ(form->labelSheet().labelHeight, 1);
    EXPECT_EQ(form->labelSheet().columns, 3);
}

TEST_F(LabelsWindow, TheStoredStockSizesTheLabelsFromTheStart)
{
    const struct
    {
        const char *labelType;
        const char *spacingH, *spacingV;
        double width, height;
    } cases[] = {{"Avery Address 5161", "4.188", "1", 4, 1},
                 {"Avery Shipping 5164", "4.188", "3.333", 4, 3.333},
                 {"Custom Label Size", "3", "1.5", 3, 1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labelType);
        {
            // The inner block closes the INI file before the window is reopened and reads it.
            ini::IniFile settings(ini.path());
            settings.writeString(QStringLiteral("LabelSettings"), QStringLiteral("LabelType"),
                                 QLatin1String(c.labelType));
            settings.writeString(QStringLiteral("LabelSettings"), QStringLiteral("SpacingH"),
                                 QLatin1String(c.spacingH));
            settings.writeString(QStringLiteral("LabelSettings"), QStringLiteral("SpacingV"),
                                 QLatin1String(c.spacingV));
        }
        // On the first pass form is still null, so this delete does nothing.
        delete form;
        openWindow();
        EXPECT_EQ(child<QComboBox>("CmBxLabelType")->currentText(), QLatin1String(c.labelType));
        // For the custom entry the label size comes from the stored spacing, 3 × 1.5.
        EXPECT_DOUBLE_EQ(form->labelSheet().labelWidth, c.width);
        EXPECT_DOUBLE_EQ(form->labelSheet().labelHeight, c.height);
    }
}

TEST_F(LabelsWindow, ColumnsAndRowsOutOfRangeAreRefusedWithAMessage)
{
    addRows({{true, "", "First Plan", "1 Main St"}});
    openWindow();
    const struct
    {
        const char *columns, *rows;
        QString message; // empty: the labels print
        const char *focus;
        const char *measureEdit = nullptr; // a margin or spacing typed as well
        const char *measure = nullptr;
    } cases[] = {
        {"65536", "65536", "Columns must be a whole number from 1 to 50.", "EdColumns"},
        {"3", "0", "Rows must be a whole number from 1 to 50.", "EdRows"},
        {"3", "51", "Rows must be a whole number from 1 to 50.", "EdRows"},
        {"-2", "10", "Columns must be a whole number from 1 to 50.", "EdColumns"},
        {"inf", "10", "Columns must be a whole number from 1 to 50.", "EdColumns"},
        {"3", "nan", "Rows must be a whole number from 1 to 50.", "EdRows"},
        {"2.5", "10", "Columns must be a whole number from 1 to 50.", "EdColumns"},
        {"3", "10", "Left Label Margin must be a number from 0 to 20.", "EdMarginLeft", "EdMarginLeft", "nan"},
        {"3", "10", "Top Label Margin must be a number from 0 to 20.", "EdMarginTop", "EdMarginTop", "-inf"},
        {"3", "10", "Label Spacing Width must be a number greater than 0 and at most 20.", "EdSpacingH",
         "EdSpacingH", "inf"},
        {"3", "10", "Label Spacing Height must be a number greater than 0 and at most 20.", "EdSpacingV",
         "EdSpacingV", "0"},
        {"3", "10", "Left Label Margin must be a number from 0 to 20.", "EdMarginLeft", "EdMarginLeft", "1e300"},
        {"50", "50", {}, nullptr},
    };
    // Measures as the window first showed them. Each case restores these, so only its own bad
    // value is in play.
    const QStringList goodMeasures{text("EdMarginLeft"), text("EdMarginTop"), text("EdSpacingH"),
                                   text("EdSpacingV")};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 %3").arg(c.columns, c.rows, QLatin1String(c.measure)).toStdString());
        dialogs.clear();
        int i = 0;
        for (const char *edit : {"EdMarginLeft", "EdMarginTop", "EdSpacingH", "EdSpacingV"})
            child<QLineEdit>(edit)->setText(goodMeasures[i++]);
        // Some cases also type one bad margin or spacing, such as nan, -inf, inf, 0 or 1e300,
        // while columns and rows stay valid.
        if (c.measureEdit)
            child<QLineEdit>(c.measureEdit)->setText(QLatin1String(c.measure));
        child<QLineEdit>("EdColumns")->setText(QLatin1String(c.columns));
        child<QLineEdit>("EdRows")->setText(QLatin1String(c.rows));
        const QString pdf = printToPdf(QStringLiteral("labels%1.pdf").arg(++n));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
            EXPECT_TRUE(QFile::exists(pdf));
            // The 50 × 50 case is the largest layout accepted, and it reaches the sheet.
            EXPECT_EQ(form->labelSheet().columns, 50);
        } else {
            EXPECT_EQ(dialogs.messageTexts(), QStringList{c.message});
            EXPECT_FALSE(QFile::exists(pdf));
            // A refusal returns focus to the edit that was wrong.
            EXPECT_TRUE(child<QLineEdit>(c.focus)->hasFocus());
            EXPECT_LE(form->labelSheet().columns, 50);
            // A refused print stores none of it.
            QFile stored(ini.path());
            // The INI may not exist yet; when it does, no NaN or infinity may have been written
            // into it.
            if (stored.open(QIODevice::ReadOnly)) {
                const QByteArray contents = stored.readAll().toLower();
                EXPECT_FALSE(contents.contains("nan") || contents.contains("inf")) << contents.toStdString();
            }
        }
    }
}

// The longest label the queue holds (an 80-character contact and name, each wrapping, and three
// address lines) printed on every stock: every word printed lies inside the rectangle of one
// label, so no label runs into its neighbours, and labels whose lines had to be left off are
// counted in a message.
TEST_F(LabelsWindow, EveryWordStaysInsideItsLabelOnEveryStock)
{
    const QString contact =
        QStringLiteral("Accounts Receivable Appeals Supervisor for Commercial Claims Review Dept 7");
    const QString name =
        QStringLiteral("Northern Regional Consolidated Health Insurance Plan of Greater Springfield");
    const QString address =
        QStringLiteral("1234 North Lakeshore Boulevard, Suite 5600\r\nAttn Claims Mail Stop 12\r\n"
                       "Qu\u00e9bec, QC G1R 4P5");
    ASSERT_LE(contact.size(), 80);
    ASSERT_LE(name.size(), 80);
    // Seven rows fill more than one sheet on some stocks and at least one label on every stock.
    const int count = 7; // every stock gets a label under another
    for (int i = 0; i < count; ++i)
        addRows({{true, contact, name, address}});
    openWindow();
    int n = 0;
    for (const QString &stockName : letters::LabelStock::names()) {
        const auto stock = letters::LabelStock::find(stockName);
        // The custom entry has no stock, so there is no layout to test it against.
        if (!stock)
            continue;
        SCOPED_TRACE(stockName.toStdString());
        choose("CmBxLabelType", stockName);
        dialogs.clear();
        const QString pdf = printToPdf(QStringLiteral("fit%1.pdf").arg(++n));
        ASSERT_TRUE(QFile::exists(pdf));
        const QStringList messages = dialogs.messageTexts();
        // Cut labels are reported in at most one summary message.
        EXPECT_LE(messages.size(), 1);
        if (!messages.isEmpty()) {
            EXPECT_TRUE(messages.first().endsWith(
                QStringLiteral("more lines than fit on the label; the lines that did not fit were left off.")))
                << messages.first().toStdString();
        }
        // A stock two inches high holds the whole label.
        if (stock->labelHeight >= 2) {
            EXPECT_TRUE(messages.isEmpty());
        }

        const QString html =
            runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        int words = 0;
        const int perSheet = stock->columns * stock->rows;
        std::vector<int> labelsHit;
        for (auto m = word.globalMatch(html); m.hasNext();) {
            const auto w = m.next();
            ++words;
            const double x0 = w.captured(1).toDouble() / 72, y0 = w.captured(2).toDouble() / 72;
            const double x1 = w.captured(3).toDouble() / 72, y1 = w.captured(4).toDouble() / 72;
            const double slack = 0.01;
            bool inside = false;
            // Only the first min(count, perSheet) positions are tested, since a later page reuses
            // the same positions. On 5164, for example, 2 × 3 = 6 per sheet, so the seventh label
            // sits at position 0 of page two.
            for (int k = 0; k < std::min(count, perSheet) && !inside; ++k) {
                const double left = stock->marginLeft + (k % stock->columns) * stock->pitchH;
                const double top = stock->marginTop + (k / stock->columns) * stock->pitchV;
                inside = x0 >= left - slack && x1 <= left + stock->labelWidth + slack && y0 >= top - slack
                    && y1 <= top + stock->labelHeight + slack;
            }
            EXPECT_TRUE(inside) << w.captured(5).toStdString() << " at " << x0 << "," << y0 << " - " << x1 << ","
                                << y1;
        }
        // Each label prints well over eight words, so fewer would mean words went missing.
        EXPECT_GT(words, count * 8);
        // The last line of a label is kept whenever the stock is high enough for it.
        if (stock->labelHeight >= 2) {
            // "G1R" is in each address's last line; finding it once per label shows no label lost
            // its last line.
            EXPECT_GE(html.count(QStringLiteral("G1R")), count);
        }
    }
}

TEST_F(LabelsWindow, ChoosingAStockFillsTheLabelEdits)
{
    openWindow();
    choose("CmBxLabelType", QStringLiteral("Avery Address 5161"));
    EXPECT_EQ(QStringList({text("EdMarginLeft"), text("EdMarginTop"), text("EdSpacingH"), text("EdSpacingV"),
                           text("EdColumns"), text("EdRows")}),
              QStringList({"0.156", "0.5", "4.188", "1", "2", "10"}));
    // A custom size keeps the layout and shows it again.
    child<QLineEdit>("EdColumns")->setText(QStringLiteral("9"));
    choose("CmBxLabelType", QStringLiteral("Custom Label Size"));
    EXPECT_EQ(text("EdColumns"), QStringLiteral("2"));
}

TEST_F(LabelsWindow, EnvelopeSizeTurnsThePaperWide)
{
    openWindow();
    choose("PaperSize", QStringLiteral("Envelope #10 (4 1/8in x 9 1/2in)"));
    EXPECT_EQ(text("EdWidth"), QStringLiteral("9.5"));
    EXPECT_EQ(text("EdHeight"), QStringLiteral("4.125"));
    EXPECT_TRUE(child<QRadioButton>("RdWide")->isChecked());
    // The envelope fills 9.5 × 4.125, turns the page wide, and sets landscape along with the
    // envelope positions.
    EXPECT_EQ(form->orientation(), reportkit::Orientation::Landscape);
    EXPECT_EQ(QStringList({text("DelFromLeft"), text("DelFromTop"), text("RetFromLeft"), text("RetFromTop")}),
              QStringList({"3.75", "2.25", ".25", ".25"}));
    // Turning back to Tall exchanges the two again; Letter leaves the orientation alone.
    child<QRadioButton>("RdTall")->click();
    EXPECT_EQ(text("EdWidth"), QStringLiteral("4.125"));
    EXPECT_EQ(form->orientation(), reportkit::Orientation::Portrait);
    choose("PaperSize", QStringLiteral("Letter (8 1/2in x 11in)"));
    // Letter brings its own delivery left of "0" and the tall orientation.
    EXPECT_EQ(text("DelFromLeft"), QStringLiteral("0"));
    EXPECT_TRUE(child<QRadioButton>("RdTall")->isChecked());
}

TEST_F(LabelsWindow, OnlyTickedRowsArePrintedFromTheFirstPosition)
{
    addRows({{false, "", "First Plan", "1 Main St"},
             {false, "", "Second Plan", ""},
             {true, "Jane Roe", "Third Plan", "PO Box 3\nDallas, TX  75201"}});
    openWindow();
    const QString pdf = printToPdf(QStringLiteral("labels.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(form->lastPrintedCount(), 1);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Attn: Jane Roe"))) << text.toStdString();
    // pdftotext -layout may close up the double space in the address, so either spacing is
    // accepted.
    EXPECT_TRUE(text.contains(QStringLiteral("Dallas, TX 75201"))
                || text.contains(QStringLiteral("Dallas, TX  75201")));
    EXPECT_FALSE(text.contains(QStringLiteral("First Plan")));
    EXPECT_FALSE(text.contains(QStringLiteral("Second Plan")));
    // Printing keeps the queue and writes the settings.
    dbf::Table queue;
    ASSERT_TRUE(LabelPrintQueue::open(queue));
    // Printing leaves all three rows in the queue, ticked or not.
    EXPECT_EQ(queue.recordCount(), 3);
    ini::IniFile settings(ini.path());
    EXPECT_EQ(settings.readString(QStringLiteral("LabelSettings"), QStringLiteral("LabelType")),
              QStringLiteral("Avery Address 5160"));
    EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::Print).front().title, QStringLiteral("Report Setup"));
}

TEST_F(LabelsWindow, EnvelopesPrintOnePagePerTickedRowWithTheReturnAddress)
{
    addRows({{true, "Jane Roe", "Acme Health Plan", "PO Box 12"}, {true, "", "Second Plan", "1 Main St"}});
    openWindow();
    choose("PaperSize", QStringLiteral("Envelope #10 (4 1/8in x 9 1/2in)"));
    child<QCheckBox>("CkBxDontPrint")->setChecked(false);
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const QString pdf = printToPdf(QStringLiteral("envelopes.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(pdfPages(pdf), 2);
    // 684 × 297 points is 9.5 × 4.125 inches at 72 points per inch.
    EXPECT_TRUE(pdfPageSize(pdf).startsWith(QStringLiteral("684 x 297"))) << pdfPageSize(pdf).toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The return address prints once on each of the two envelopes.
    EXPECT_EQ(text.count(QStringLiteral("Lakeside Family Medical Group")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Attn: Jane Roe")));
    EXPECT_TRUE(text.contains(QStringLiteral("Second Plan")));
    // The next session comes back with the same page, not turned again.
    delete form;
    form = nullptr;
    openWindow();
    // The local QString named text hides the helper, so it is reached through this.
    EXPECT_EQ(this->text("EdWidth"), QStringLiteral("9.5"));
}

TEST_F(LabelsWindow, MarkUnmarkAndRemoveAllWorkOnTheSharedQueue)
{
    addRows({{false, "", "First", ""}, {true, "", "Second", ""}, {false, "", "Third", ""}});
    openWindow();
    dbf::Table other;
    ASSERT_TRUE(LabelPrintQueue::open(other));
    // The buttons write the ticks to the file, so another handle sees them.
    QTest::mouseClick(child<QPushButton>("BtnSelectAll"), Qt::LeftButton);
    EXPECT_EQ(LabelPrintQueue::tickedRows(other).size(), 3u);
    QTest::mouseClick(child<QPushButton>("BtnUnMarkAll"), Qt::LeftButton);
    EXPECT_TRUE(LabelPrintQueue::tickedRows(other).empty());

    // Both No and Cancel keep every row; only Yes removes them.
    for (ui::Answer answer : {ui::Answer::No, ui::Answer::Cancel}) {
        dialogs.pushAnswer(answer);
        QTest::mouseClick(child<QPushButton>("BtnRemoveAll"), Qt::LeftButton);
        EXPECT_EQ(other.recordCount(), 3);
    }
    dialogs.pushAnswer(ui::Answer::Yes);
    QTest::mouseClick(child<QPushButton>("BtnRemoveAll"), Qt::LeftButton);
    EXPECT_EQ(other.recordCount(), 0);
    EXPECT_EQ(dialogs.messageTexts().last(),
              QStringLiteral("This option will delete all records from the label queue.  Continue?"));
    EXPECT_EQ(dialogs.lastMessage()->buttons, ui::Buttons::YesNoCancel);
}

TEST_F(LabelsWindow, EnvelopePositionThatIsNoNumberIsEmptiedOnLeaving)
{
    openWindow();
    auto *box = child<QLineEdit>("DelFromTop");
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    box->setFocus();
    QApplication::processEvents();
    // "2,5x" is no number, and moving focus away checks it.
    box->setText(QStringLiteral("2,5x"));
    child<QLineEdit>("RetFromTop")->setFocus();
    // The wait lets the queued focus handling and its message run before the checks.
    QTest::qWait(20);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Invalid Value.  Please enter a numerical value."});
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(LabelsWindow, FontButtonsKeepTheirOwnFonts)
{
    openWindow();
    QTest::mouseClick(child<QPushButton>("Button8"), Qt::LeftButton);
    // Button8 sets only the return font; the label and delivery fonts keep their defaults.
    const auto s = form->currentSettings();
    EXPECT_EQ(s.returnFont, (letters::LabelFont{QStringLiteral("Courier New"), 12}));
    EXPECT_EQ(s.labelFont, letters::LabelFont{});
    EXPECT_EQ(s.deliveryFont, letters::LabelFont{});
}

TEST_F(LabelsWindow, EditLabelInfoChangesTheRowOnTheGrid)
{
    addRows({{true, "", "First", ""}, {true, "", "Second", ""}});
    openWindow();
    // The callback runs once the dialog is modal inside the click below. It moves to the second
    // row, types a contact, clears the tick and closes.
    qmktest::whenModal<letters::LabelInfoDialog>([](letters::LabelInfoDialog *dlg) {
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit Label Information"));
        dlg->Next();
        auto *name = qmktest::named<QLineEdit>(dlg, "NAME");
        EXPECT_EQ(name->text(), QStringLiteral("Second"));
        QTest::keyClicks(qmktest::named<QLineEdit>(dlg, "CONTACT"), QStringLiteral("Dr Who"));
        qmktest::named<QCheckBox>(dlg, "INCLUDE")->setChecked(false);
        dlg->reject(); // closing keeps what was typed
    });
    QTest::mouseClick(child<QPushButton>("BtnEditLabel"), Qt::LeftButton);
    dbf::Table other;
    ASSERT_TRUE(LabelPrintQueue::open(other));
    other.last();
    EXPECT_EQ(other.text(QStringLiteral("CONTACT")), QStringLiteral("Dr Who"));
    EXPECT_FALSE(other.boolean(QStringLiteral("INCLUDE")));
    // The dialog's posts must leave the window's queue handle back in Browse.
    EXPECT_EQ(form->queue().state(), dbf::Table::State::Browse);
}

TEST_F(LabelsWindow, SessionEndClosesTheWindowAndAnOpenRecordView)
{
    addRows({{true, "", "First", ""}});
    form = new TFrmPrintLabels;
    bool infoClosed = false;
    // The zero-delay timer fires once exec() below has started its event loop, so the window is
    // modal when the record view opens.
    QTimer::singleShot(0, [this, &infoClosed] {
        // The record view is up when the session ends.
        qmktest::whenModal<letters::LabelInfoDialog>([this, &infoClosed](letters::LabelInfoDialog *dlg) {
            ASSERT_NE(dlg, nullptr);
            QTest::keyClicks(qmktest::named<QLineEdit>(dlg, "NAME"), QStringLiteral(" typed"));
            QObject::connect(dlg, &QDialog::finished, [&infoClosed] { infoClosed = true; });
            // The forced close arrives while the record view is still modal over the window.
            QCoreApplication::postEvent(form, new qmk::ForceCloseEvent);
        });
        form->wwDBGrid1DblClick();
    });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_TRUE(infoClosed);
    dbf::Table other;
    ASSERT_TRUE(LabelPrintQueue::open(other));
    other.first();
    // The text typed before the session ended is not stored: the row still reads "First".
    EXPECT_EQ(other.text(QStringLiteral("NAME")), QStringLiteral("First"));
}

TEST_F(LabelsWindow, ArrowKeysDoNotChooseFromTheClosedLists)
{
    openWindow();
    for (const char *name : {"PaperSize", "CmBxLabelType"}) {
        auto *box = child<QComboBox>(name);
        const int before = box->currentIndex();
        box->setFocus();
        // Arrow keys on a closed combo must not change the choice, and the width edit shows that
        // no paper handler ran.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentIndex(), before) << name;
    }
    EXPECT_EQ(text("EdWidth"), QStringLiteral("8.5"));
}

TEST_F(LabelsWindow, QueueThatCannotBeOpenedIsReportedAndTheWindowStillOpens)
{
    // Removing the queue's files makes the window's queue open fail.
    for (const QString &f : QDir(folder.path()).entryList({QStringLiteral("labels.*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(folder.file(f)));
    openWindow();
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(QStringLiteral("Unable to open the file: ") + folder.path()));
    for (const char *b : {"BtnSelectAll", "BtnUnMarkAll", "BtnRemoveAll"})
        EXPECT_FALSE(child<QPushButton>(b)->isEnabled()) << b;
    // Nothing to print from: the print stops after the same message.
    const QString pdf = printToPdf(QStringLiteral("none.pdf"));
    EXPECT_FALSE(QFile::exists(pdf));
    // Printing with no queue repeats the open failure as a second message.
    EXPECT_EQ(dialogs.messageTexts().size(), 2);
    form->wwDBGrid1DblClick();
    // Neither the print nor the double-click may reach the print setup dialog.
    EXPECT_TRUE(dialogs.calls(ui::DialogCall::Kind::Print).empty());
}

TEST_F(LabelsWindow, PreviewShowsTheDrawnPagesAndPrintsTheSamePages)
{
    addRows({{true, "Jane Roe", "Acme Health Plan", "PO Box 12"},
             {false, "", "Left Out", ""},
             {true, "", "Second Plan", "1 Main St"}});
    openWindow();
    choose("PaperSize", QStringLiteral("Envelope #10 (4 1/8in x 9 1/2in)"));
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const QString pdf = folder.file(QStringLiteral("from-preview.pdf"));
    bool shown = false;
    // The callback checks the preview: maximized at 100% zoom, two pages, and the page label and
    // Next button following paging. It then prints from the preview to a scripted file and closes
    // it.
    qmktest::whenModal<letters::LabelPreview>([&](letters::LabelPreview *preview) {
        shown = true;
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Report Preview"));
        EXPECT_TRUE(preview->isMaximized());
        EXPECT_DOUBLE_EQ(preview->preview()->zoomPercent(), 100);
        EXPECT_EQ(preview->preview()->pageCount(), 2);
        auto *page = qmktest::named<QLabel>(preview, "LblPage");
        EXPECT_EQ(page->text(), QStringLiteral("Page 1 of 2"));
        EXPECT_TRUE(preview->preview()->recording().pageText(0).contains(QStringLiteral("Attn: Jane Roe")));
        auto *next = qmktest::named<QPushButton>(preview, "BtnNext");
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(page->text(), QStringLiteral("Page 2 of 2"));
        EXPECT_FALSE(next->isEnabled());
        dialogs.pushPrintToFile(pdf);
        QTest::mouseClick(qmktest::named<QPushButton>(preview, "BtnPrint"), Qt::LeftButton);
        QTest::mouseClick(qmktest::named<QPushButton>(preview, "BtnClose"), Qt::LeftButton);
    });
    // The setup dialog's scripted answer chooses the preview instead of printing.
    dialogs.pushReportPreview();
    QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
    ASSERT_TRUE(shown);
    EXPECT_EQ(form->lastPrintedCount(), 2);
    // Once closed, the preview no longer exists as a child of the window.
    EXPECT_TRUE(form->findChildren<letters::LabelPreview *>().isEmpty());
    // The preview's print gives the very pages looked at.
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_TRUE(pdfPageSize(pdf).startsWith(QStringLiteral("684 x 297"))) << pdfPageSize(pdf).toStdString();
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Second Plan")));
    // The unticked row must be on none of the pages printed from the preview.
    EXPECT_FALSE(text.contains(QStringLiteral("Left Out")));
    QStringList answers;
    for (const auto &c : dialogs.calls(ui::DialogCall::Kind::Print))
        answers << c.answer;
    // The setup answered "preview" and the print from the preview answered "ok".
    EXPECT_EQ(answers, (QStringList{"preview", "ok"}));
    // The settings are written after a preview too.
    ini::IniFile settings(ini.path());
    EXPECT_EQ(settings.readString(QStringLiteral("PaperSettings"), QStringLiteral("Width")),
              QStringLiteral("9.5"));
}

TEST_F(LabelsWindow, PreviewOfNothingTickedOrACancelledSetupShowsNoWindow)
{
    addRows({{false, "", "First Plan", "1 Main St"}});
    openWindow();
    bool shown = false;
    // Expected never to act: it ends with the test.
    const qmktest::ScopedModalWatch watch =
        qmktest::whenModal<letters::LabelPreview>([&](letters::LabelPreview *preview) {
            shown = true;
            preview->reject();
        });
    dialogs.pushReportPreview().pushPrint(false);
    // With nothing ticked, the click must show no preview.
    QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
    child<QPushButton>("BtnSelectAll")->click();
    // Everything is now ticked, but the scripted setup is cancelled, so again no preview appears.
    QTest::mouseClick(child<QPushButton>("Button5"), Qt::LeftButton);
    EXPECT_FALSE(shown);
    EXPECT_EQ(form->lastPrintedCount(), 0);
    // Every scripted answer must have been consumed by the two clicks.
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(LabelsWindow, SessionEndClosesAnOpenPreviewAndTheWindow)
{
    addRows({{true, "", "First", "1 Main St"}});
    form = new TFrmPrintLabels;
    bool previewClosed = false;
    qmktest::whenModal<letters::LabelPreview>([this, &previewClosed](letters::LabelPreview *preview) {
        QObject::connect(preview, &QDialog::finished, [&previewClosed] { previewClosed = true; });
        // The forced close is posted while the preview is modal, so it must end both the preview
        // and the window's exec().
        QCoreApplication::postEvent(form, new qmk::ForceCloseEvent);
    });
    // The print starts only after exec() below has begun its loop, so the window is modal when the
    // preview opens.
    QTimer::singleShot(0, [this] {
        dialogs.pushReportPreview();
        form->Button5Click();
    });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_TRUE(previewClosed);
}

} // namespace
