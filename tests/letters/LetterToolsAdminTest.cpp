/*
 * Tests the admin letter tools and form against a fresh data folder: numbering master letters in
 * record order, writing numbered RTF files for a range, building quoted import lines, and driving
 * the form's buttons and Enter key. Before each test the fixture opens the letter, category and
 * subcategory tables and records how many letters there are. Its helpers read or set MISCNUM1 by
 * walking the letters table from its first record, so they follow that table's current order. One
 * temporary folder holds the data and another receives the written files.
 */
#include "letters/AdminLetterTools.h"
#include "letters/TFrmAdminLetter.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

namespace {

class LetterToolsAdmin : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fails the test before the data folder is switched if either temporary folder could not
        // be created.
        ASSERT_TRUE(folder.isValid() && out.isValid());
        useFreshDataFolder(folder);
        ASSERT_NO_FATAL_FAILURE(openAdminLetterTables(letters, categories, subcategories));
        // Taken before any test changes rows; numbering tests expect the numbers 1 through count.
        count = letters.recordCount();
    }
    // Moves the letters cursor from first to eof, so the result follows the table's current tag
    // order.
    std::vector<int> numbers()
    {
        std::vector<int> n;
        for (letters.first(); !letters.eof(); letters.next())
            n.push_back(letters.integer(QStringLiteral("MISCNUM1")));
        return n;
    }
    std::set<QString> writtenFiles()
    {
        const QStringList l = QDir(out.path()).entryList(QDir::Files);
        return {l.begin(), l.end()};
    }
    // Row is zero-based in the current order, so row 2 means first() followed by two next() calls.
    // The post stores the value before the tool under test runs.
    void setNumber(int row, int n)
    {
        letters.first();
        for (int i = 0; i < row; ++i)
            letters.next();
        letters.edit();
        letters.setNumber(QStringLiteral("MISCNUM1"), n);
        letters.post();
    }

    qmktest::TempFolder folder;
    qmktest::TempFolder out;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    dbf::Table letters, categories, subcategories;
    int count = 0;
};

TEST_F(LetterToolsAdmin, NumberingFollowsRecordOrderAndOverwrites)
{
    setNumber(0, 77);
    // The 77 set on the first row is overwritten, giving 1, 2, … count.
    letters::AdminLetterTools::numberLetters(letters);
    std::vector<int> expected(count);
    for (int i = 0; i < count; ++i)
        expected[i] = i + 1;
    EXPECT_EQ(numbers(), expected);
}

TEST_F(LetterToolsAdmin, ALockedLetterStopsTheNumberingThere)
{
    setNumber(0, 50);
    setNumber(2, 99);
    dbf::Table other;
    ASSERT_TRUE(qmk::OpenDataTable(other, QStringLiteral("MasterLetters.dbf")));
    // With no tag set, this table walks in record order, so its third record is expected to be the
    // one that setNumber(2, 99) changed.
    other.setCurrentTag(QString());
    other.first();
    other.next();
    other.next();
    other.edit(); // the third letter is open on another workstation
    // Numbering throws at the locked row: rows before it keep their new numbers 1 and 2, and the
    // locked row keeps 99.
    EXPECT_THROW(letters::AdminLetterTools::numberLetters(letters), dbf::DbfError);
    // Both pending edits are dropped so that numbers() can walk the letters table.
    other.cancel();
    letters.cancel();
    const auto n = numbers();
    EXPECT_EQ(n[0], 1);
    EXPECT_EQ(n[1], 2);
    EXPECT_EQ(n[2], 99);
}

TEST_F(LetterToolsAdmin, NumberedFilesCoverTheRange)
{
    letters::AdminLetterTools::numberLetters(letters);
    // Number 5 is now missing, so the range 4 to 6 writes only 4.RTF and 6.RTF.
    setNumber(4, 0); // never numbered
    struct Case
    {
        int from, to;
        std::set<QString> files;
    };
    // A from greater than to writes nothing. A from of 0 still writes only 1.RTF, so the letter
    // left at 0 gets no file.
    const Case cases[] = {
        {2, 4, {"2.RTF", "3.RTF", "4.RTF"}}, {4, 6, {"4.RTF", "6.RTF"}}, {9, 8, {}}, {0, 1, {"1.RTF"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        // Clears the previous case's files so writtenFiles() shows only this call's output.
        for (const QString &f : writtenFiles())
            QFile::remove(out.file(f));
        const int written = letters::AdminLetterTools::writeNumberedLetters(
            letters, QByteArray("Header"), QByteArray("Footer"), {1, 1, 1, 1}, c.from, c.to, out.path());
        EXPECT_EQ(written, int(c.files.size()));
        EXPECT_EQ(writtenFiles(), c.files);
    }
    QFile f(out.file(QStringLiteral("1.RTF")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rtf = f.readAll();
    EXPECT_TRUE(rtf.contains("\\margl1440") && rtf.contains("\\margb1440")) << rtf.left(400).constData();
    EXPECT_TRUE(rtf.contains("Header") && rtf.contains("Footer"));
}

TEST_F(LetterToolsAdmin, ImportLinesQuoteEveryValue)
{
    // Each value is wrapped in quotes, embedded quotes are doubled, and values are joined by
    // semicolons.
    EXPECT_EQ(letters::AdminLetterTools::importLine({"12", "MED", "TF", "Timely \"Filing\"", "TX"}),
              QStringLiteral("\"12\";\"MED\";\"TF\";\"Timely \"\"Filing\"\"\";\"TX\""));
    letters::AdminLetterTools::numberLetters(letters);
    const QStringList lines = letters::AdminLetterTools::letterLines(letters);
    ASSERT_EQ(lines.size(), count);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"1\";\"")));
    // Five quoted fields need four separators.
    EXPECT_EQ(lines[0].count(QLatin1Char(';')), 4);
}

TEST_F(LetterToolsAdmin, SubcategoryLinesNameTheirCategoryOrNothing)
{
    subcategories.setCurrentTag(QString());
    // The last record in record order is pointed at the category GONE, which is expected to have
    // no category row, so its fourth field (section 3) must come out as empty quotes.
    subcategories.last();
    subcategories.edit();
    subcategories.setText(QStringLiteral("CATIDENT"), QStringLiteral("GONE"));
    subcategories.post();
    const QStringList lines = letters::AdminLetterTools::subcategoryLines(subcategories, categories);
    ASSERT_EQ(lines.size(), subcategories.recordCount());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"1\";\"")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("\"\";")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral(";\"GONE\";"))) << lines.last().toStdString();
    EXPECT_EQ(lines.last().section(QLatin1Char(';'), 3, 3), QStringLiteral("\"\""));
}

TEST_F(LetterToolsAdmin, ImportFilesTwiceHoldOnlyTheirOwnRows)
{
    letters::TFrmAdminLetter form(letters, categories, subcategories);
    qmktest::named<QLineEdit>(form, "Edit3")->setText(out.path());
    auto *button = qmktest::named<QPushButton>(form, "Button2");
    QByteArray first;
    // The second run must produce the same bytes as the first, so the export is rewritten rather
    // than appended to; it ends one CRLF per letter.
    for (int run = 0; run < 2; ++run) {
        button->click();
        QFile f(out.file(QStringLiteral("MasterLetters.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.count("\r\n"), count);
        if (run == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
        EXPECT_TRUE(QFile::exists(out.file(QStringLiteral("SubCategory.txt"))));
    }
    // The export must leave the subcategory table back on its CATSUBCAT tag.
    EXPECT_EQ(subcategories.currentTag(), QStringLiteral("CATSUBCAT"));
}

TEST_F(LetterToolsAdmin, EnterPressesCreateWhichWritesFromTheFirstNumberToTheLast)
{
    letters::AdminLetterTools::numberLetters(letters);
    letters::TFrmAdminLetter form(letters, categories, subcategories);
    qmktest::named<QLineEdit>(form, "Edit3")->setText(out.path());
    // Starting at count-1 makes Enter's Create write exactly the files for the last two numbers,
    // then close the form as accepted.
    qmktest::named<QLineEdit>(form, "Edit1")->setText(QString::number(count - 1));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(writtenFiles(),
              (std::set<QString>{QString::number(count - 1) + ".RTF", QString::number(count) + ".RTF"}));
    EXPECT_TRUE(qmk::appState().UseDefaultLetter);
}

TEST_F(LetterToolsAdmin, SaveChangesPostsTheFieldsAndCancelKeepsTheLetter)
{
    letters.first();
    const QString name = letters.text(QStringLiteral("LETTERNAME"));
    const QString oldState = letters.text(QStringLiteral("MISCSTR1"));
    const int oldNumber = letters.integer(QStringLiteral("MISCNUM1"));
    ASSERT_NE(oldNumber, 42);
    // Cancel runs first, then save, on the same letter. A separately opened table reads what is
    // stored, so a cancel must leave the stored fields unchanged, and either button must leave
    // letters in Browse state.
    for (bool save : {false, true}) {
        SCOPED_TRACE(save);
        letters::TFrmAdminLetter form(letters, categories, subcategories);
        EXPECT_EQ(qmktest::named<QLineEdit>(form, "EdLetterName")->text(), name);
        qmktest::named<QLineEdit>(form, "EdStateCode")->setText(QStringLiteral("FED"));
        qmktest::named<QLineEdit>(form, "EdLetterNumber")->setText(QStringLiteral("42"));
        qmktest::named<QPushButton>(form, save ? "Button3" : "Button4")->click();
        dbf::Table other;
        ASSERT_TRUE(qmk::OpenDataTable(other, QStringLiteral("MasterLetters.dbf")));
        ASSERT_TRUE(other.gotoCursor(letters));
        EXPECT_EQ(other.text(QStringLiteral("MISCSTR1")), save ? QStringLiteral("FED") : oldState);
        EXPECT_EQ(other.integer(QStringLiteral("MISCNUM1")), save ? 42 : oldNumber);
        EXPECT_EQ(letters.state(), dbf::Table::State::Browse);
    }
}

} // namespace
