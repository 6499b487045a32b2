/*
 * Tests the letter-file generator in three layers: the static rules in MakeLetters, composing one
 * letter between a header and a footer, and the TFrmMakeLetters form from start to finish. The
 * fixture builds a fresh data folder. It then tags the first three master letters in record order
 * with the states TX, FED and CA and records each one's name. run() types a state, queues the
 * output folder as the next file-name answer and clicks the form's button. It then reads back the
 * contents file as CRLF-separated lines. Tests check those lines, the page breaks in the letters
 * file and the messages the form showed.
 */
#include "letters/MakeLetters.h"
#include "letters/TFrmMakeLetters.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/LetterComposer.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Turns plain text into the rich-text memo bytes that the composer takes: the text is loaded into
// a QTextDocument and saved through richtext::Memo::save.
QByteArray rtf(const QString &text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    return richtext::Memo::save(&doc);
}

TEST(LetterToolsRules, WhichLettersBelongToAState)
{
    struct Case
    {
        const char *letterState;
        const char *state;
        bool taken;
    };
    // A letter is taken when its state equals the chosen one or is FED. An empty chosen state
    // takes every letter, even one with no state. A letter with an empty state is not taken for a
    // named state. The comparison is case-sensitive, so "tx" is not taken for TX.
    const Case cases[] = {{"TX", "TX", true}, {"FED", "TX", true}, {"CA", "TX", false}, {"", "TX", false},
                          {"CA", "", true},   {"", "", true},      {"tx", "TX", false}, {"FED", "CA", true}};
    for (const auto &c : cases)
        EXPECT_EQ(letters::MakeLetters::takes(QString::fromLatin1(c.letterState), QString::fromLatin1(c.state)),
                  c.taken)
            << c.letterState << " for " << c.state;
    // Three spaces separate the category part from the letter part.
    EXPECT_EQ(letters::MakeLetters::contentsLine(QStringLiteral("Medicare"), QStringLiteral("Timely Filing")),
              QStringLiteral("Category: Medicare   Letter: Timely Filing"));
    // Uncut, the line would be "Category: " + 300 characters + "   Letter: L", which is 322
    // characters; the result is cut to 255.
    EXPECT_EQ(letters::MakeLetters::contentsLine(QString(300, QLatin1Char('x')), QStringLiteral("L")).size(), 255);
}

TEST(LetterToolsRules, ALetterSitsBetweenHeaderAndFooter)
{
    QTextDocument doc;
    qmk::LetterComposer::composeKeepingPage(&doc, rtf(QStringLiteral("Practice header")),
                                            rtf(QStringLiteral("Dear Sir,\nPay.")),
                                            rtf(QStringLiteral("Practice footer")));
    // Header, body and footer each start a new line, in that order.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Practice header\nDear Sir,\nPay.\nPractice footer"));
}

class LetterToolsMakeLetters : public testing::Test
{
protected:
    // The data folder must be set up first, because OpenDataTable resolves MasterLetters.dbf
    // against it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid() && out.isValid());
        useFreshDataFolder(folder);
        // States of the first letters in record order.
        dbf::Table letters;
        ASSERT_TRUE(qmk::OpenDataTable(letters, QStringLiteral("MasterLetters.dbf")));
        // These are written to the first three records, so the delivered table must hold at least
        // three letters. Any later records keep their own MISCSTR1.
        const char *states[] = {"TX", "FED", "CA"};
        letters.first();
        for (const char *s : states) {
            letters.edit();
            letters.setText(QStringLiteral("MISCSTR1"), QString::fromLatin1(s));
            // The names are keyed by the state just written, so the tests can look up which letter
            // a contents line should name.
            names[QString::fromLatin1(s)] = letters.text(QStringLiteral("LETTERNAME"));
            letters.post();
            letters.next();
        }
        // With an empty state every record is taken, so this is the line count a run with no state
        // should give.
        total = letters.recordCount();
    }
    // Runs the form once for the given state and returns the contents lines. A missing file gives
    // one marker line, so size checks still fail visibly.
    QStringList run(const QString &state)
    {
        letters::TFrmMakeLetters form;
        qmktest::named<QLineEdit>(&form, "EdState")->setText(state);
        // The form asks for a folder through the scripted dialogs. This answer makes it write both
        // files into out.
        dialogs.pushFileName(out.path());
        qmktest::named<QPushButton>(&form, "Button1")->click();
        QFile contents(out.file(QStringLiteral("QMKContents.rtf")));
        if (!contents.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no contents file>")};
        const QString text = QString::fromLatin1(contents.readAll());
        // Each line ends in CRLF, so splitting "A\r\nB\r\n" gives ["A","B",""]. Dropping the last
        // element leaves the two lines, and empty text gives an empty list.
        EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    QString lettersFile()
    {
        QFile f(out.file(QStringLiteral("QMKLetters.rtf")));
        // Returns an empty string when the letters file was not written.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    qmktest::TempFolder folder;
    qmktest::TempFolder out;
    ui::ScriptedDialogs dialogs;
    // State written in SetUp mapped to the LETTERNAME of that record.
    QHash<QString, QString> names;
    int total = 0;
};

TEST_F(LetterToolsMakeLetters, AStateTakesItsOwnAndFederalLettersOnePageEach)
{
    const QStringList lines = run(QStringLiteral("TX"));
    // TX takes the TX letter and the FED letter but not the CA one.
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    for (const QString &key : {QStringLiteral("TX"), QStringLiteral("FED")})
        EXPECT_EQ(lines.filter(QStringLiteral("   Letter: ") + names[key]).size(), 1) << key.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Category: ")));
    const QString file = lettersFile();
    // Two letters are separated by a single page break; none follows the last one.
    EXPECT_EQ(file.count(QStringLiteral("\\page")), 1);
    // Each letter comes with the practice's header.
    QTextDocument header;
    dbf::Table config;
    ASSERT_TRUE(qmk::OpenDataTable(config, QStringLiteral("config.dbf")));
    config.first();
    richtext::Memo::load(config.memoBytes(QStringLiteral("HEADER")), &header);
    QTextDocument written;
    richtext::Memo::load(file.toLatin1(), &written);
    // Only the first header line is used, trimmed, because the whole header text may not survive
    // the write and re-read unchanged.
    const QString firstHeaderLine = header.toPlainText().section(QLatin1Char('\n'), 0, 0).trimmed();
    ASSERT_FALSE(firstHeaderLine.isEmpty());
    // One occurrence per letter, so two occurrences for the two letters.
    EXPECT_EQ(written.toPlainText().count(firstHeaderLine), 2);
}

TEST_F(LetterToolsMakeLetters, NoStateTakesEveryLetterAndASecondRunStartsAfresh)
{
    // An empty state takes all records.
    EXPECT_EQ(run(QString()).size(), total);
    EXPECT_EQ(run(QStringLiteral("CA")).size(), 2);
    // One page break for the two CA and FED letters shows the second run replaced the files
    // instead of adding to them.
    EXPECT_EQ(lettersFile().count(QStringLiteral("\\page")), 1);
    // Each run says how many letters it wrote, and where.
    EXPECT_EQ(
        dialogs.messageTexts(),
        (QStringList{
            QStringLiteral("%1 letters were written to %2. The list of contents is in %3.")
                .arg(total)
                .arg(out.file(QStringLiteral("QMKLetters.rtf")), out.file(QStringLiteral("QMKContents.rtf"))),
            QStringLiteral("2 letters were written to %1. The list of contents is in %2.")
                .arg(out.file(QStringLiteral("QMKLetters.rtf")), out.file(QStringLiteral("QMKContents.rtf")))}));
}

// A state no letter is for writes no empty files over the last ones, and says why.
TEST_F(LetterToolsMakeLetters, AStateWithoutLettersWritesNothingAndSaysSo)
{
    // This first run leaves files whose content the NV run must not overwrite.
    EXPECT_EQ(run(QStringLiteral("CA")).size(), 2);
    const QString before = lettersFile();
    // Cleared so that only the NV run's messages are compared below.
    dialogs.clear();
    // No letter for every state either.
    dbf::Table letters;
    ASSERT_TRUE(qmk::OpenDataTable(letters, QStringLiteral("MasterLetters.dbf")));
    // Retagging every FED letter as OR leaves no letter for every state, so NV matches nothing.
    for (letters.first(); !letters.eof(); letters.next())
        if (letters.text(QStringLiteral("MISCSTR1")) == QStringLiteral("FED")) {
            letters.edit();
            letters.setText(QStringLiteral("MISCSTR1"), QStringLiteral("OR"));
            letters.post();
        }
    letters.close();
    // The two lines are still the ones left by the CA run, because no new contents file was
    // written.
    EXPECT_EQ(run(QStringLiteral("NV")).size(), 2);
    EXPECT_EQ(lettersFile(), before);
    EXPECT_EQ(
        dialogs.messageTexts(),
        QStringList{"No master letter is for the state \"NV\" or for every state (FED), so no file was written."});
    // Said before any folder is asked for: there is nothing to put in one.
    EXPECT_TRUE(dialogs.calls(ui::DialogCall::Kind::Folder).empty());
}

// The contents file is Windows-1252 text, as the program's other text files: one byte a character.
TEST_F(LetterToolsMakeLetters, TheContentsFileIsWindows1252)
{
    dbf::Table categories;
    ASSERT_TRUE(qmk::OpenDataTable(categories, QStringLiteral("Categories.dbf")));
    // Every category gets the same description, so whichever category comes first in the contents
    // shows these characters.
    for (categories.first(); !categories.eof(); categories.next()) {
        categories.edit();
        categories.setText(QStringLiteral("CATDESC"), QStringLiteral("Déni – révisé"));
        categories.post();
    }
    categories.close();
    run(QStringLiteral("CA"));
    QFile contents(out.file(QStringLiteral("QMKContents.rtf")));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    // The raw bytes are compared instead of decoding to QString, so a multi-byte encoding of the
    // same text would fail.
    EXPECT_TRUE(contents.readAll().startsWith(QByteArray("Category: D\xE9ni \x96 r\xE9vis\xE9   Letter: ")));
}

TEST_F(LetterToolsMakeLetters, CancelledFolderWritesNothing)
{
    letters::TFrmMakeLetters form;
    // An empty file name is the answer given when the folder dialog is cancelled.
    dialogs.pushFileName(QString());
    qmktest::named<QPushButton>(&form, "Button1")->click();
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("QMKLetters.rtf"))));
    // The form is still there with its own title after the cancel.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Create Letter File"));
}

TEST_F(LetterToolsMakeLetters, AFolderThatCannotBeWrittenIsReported)
{
    // The form lives only inside the lambda, so it is destroyed once its messages are collected.
    const QStringList lines = [&] {
        letters::TFrmMakeLetters form;
        // A folder under out that does not exist, so writing into it fails.
        dialogs.pushFileName(out.file(QStringLiteral("missing/folder")));
        qmktest::named<QPushButton>(&form, "Button1")->click();
        return dialogs.messageTexts();
    }();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Unable to write the file: "))) << lines[0].toStdString();
}

} // namespace
