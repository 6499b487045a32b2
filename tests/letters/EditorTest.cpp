#include "support/NamedWidget.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/DateFormat.h"
#include "core/EditorGateway.h"
#include "core/MergeEngine.h"
#include "letters/EditorInstall.h"
#include "letters/EditorFindDialog.h"
#include "letters/EditorPageView.h"
#include "letters/EditorRuler.h"
#include "letters/EditorSpellDialog.h"
#include "letters/EditorTextEdit.h"
#include "letters/TFrmAddKeyword.h"
#include "letters/TFrmEditor.h"
#include "letters/TFrmQckView.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/SpellChecker.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QMimeData>
#include <QRadioButton>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

using letters::TFrmEditor;
using qmk::EditorMode;

namespace {

// A letter of 150 short paragraphs, longer than any window shows.
QString longLetter()
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ");
    for (int i = 0; i < 150; ++i)
        rtf += QStringLiteral("Paragraph %1 of a long letter.\\par ").arg(i);
    return rtf + QStringLiteral("}");
}

const QString kKeywordLetter =
    QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 Dear [~Patient Name~],\\par "
                   "Account [~Account Number~] [~No Such Keyword~].\\par}");

// Answers the next modal dialog with the given object name once it is up.
void whenModal(const QString &name, std::function<void(QWidget *)> act)
{
    qmktest::whenModalNamed<QWidget>(name, act);
}

int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(20000))
        return -1;
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class EditorWindowTest : public ::testing::Test
{
protected:
    // One installation folder made for the suite, copied for each test.
    static void SetUpTestSuite()
    {
        made = new qmktest::TempFolder;
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(made->path(), "not-a-real-hash");
    }
    static void TearDownTestSuite()
    {
        delete made;
        made = nullptr;
    }
    static void copyFolder(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                copyFolder(entry.filePath(), to + "/" + entry.fileName());
            else
                QFile::copy(entry.filePath(), to + "/" + entry.fileName());
        }
    }

    void SetUp() override
    {
        copyFolder(made->path(), data.path());
        qmk::appState().reset();
        qmk::appState().setDataFolder(data.path());
        letters.open(data.path() + "MasterLetters.dbf");
        letters.first();
        engine.SetKeywordValue(1, QStringLiteral("A-100"));
        engine.SetKeywordValue(3, QStringLiteral("Jane Roe"));
    }
    void TearDown() override
    {
        if (letters.state() != dbf::Table::State::Browse)
            letters.cancel();
        qmk::Clock::reset();
    }

    void storeLetter(const QString &rtf)
    {
        letters.edit();
        letters.setMemoBytes("LETTER", rtf.toLatin1());
        letters.post();
    }
    QByteArray storedLetter()
    {
        dbf::Table other;
        other.open(data.path() + "MasterLetters.dbf");
        other.first();
        return other.memoBytes("LETTER");
    }
    // Shows an editor on the first master letter and lets it run its opening steps.
    std::unique_ptr<TFrmEditor> openEditor(EditorMode mode)
    {
        auto editor = std::make_unique<TFrmEditor>();
        editor->bind(&letters, QStringLiteral("LETTER"));
        editor->setEditorMode(mode);
        editor->setMergeValues(engine);
        editor->show();
        QTest::qWait(20);
        return editor;
    }
    // The long letter as a master letter, in a window narrower and lower than its page.
    std::unique_ptr<TFrmEditor> openLongLetter()
    {
        storeLetter(longLetter());
        auto editor = openEditor(EditorMode::MasterLetter);
        editor->resize(780, 560);
        QTest::qWait(20);
        return editor;
    }
    QString text(const TFrmEditor &editor) const { return editor.document()->toPlainText(); }
    // Checks spelling against a dictionary of our own: its affix rules and its word list.
    void useDictionary(const QByteArray &affix, const QByteArray &words)
    {
        const QString aff = data.file("t.aff");
        const QString dic = data.file("t.dic");
        {
            QFile f(aff);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(affix);
        }
        {
            QFile f(dic);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(words);
        }
        TFrmEditor::setSpellDictionaries({aff, dic, {}});
    }

    static inline qmktest::TempFolder *made = nullptr;
    qmktest::TempIni ini;
    qmktest::TempFolder data;
    ui::ScriptedDialogs dialogs;
    dbf::Table letters;
    qmk::MergeEngine engine; // the account an account letter is merged for
};

TEST_F(EditorWindowTest, MasterLetterEditedSavedAndReopened)
{
    qmk::Clock::setToday(QDate(2027, 3, 4));
    const QByteArray original = letters.memoBytes("LETTER");
    ASSERT_TRUE(original.startsWith("{\\rtf"));
    auto editor = openEditor(EditorMode::MasterLetter);
    EXPECT_EQ(letters.state(), dbf::Table::State::Edit);
    EXPECT_FALSE(editor->letterModified());
    auto *edit = editor->textEdit(); // inside the page view, a window of its own
    ASSERT_NE(edit, nullptr);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "Kind regards");
    EXPECT_TRUE(editor->letterModified());
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier); // Save Changes to Letter
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(letters.state(), dbf::Table::State::Browse);
    EXPECT_EQ(letters.text("MISCSTR2"), qmk::DateFormat::formatDate(QDate(2027, 3, 4)));

    // The stored letter is the original with only the typed words added.
    QTextDocument expected;
    richtext::Memo::load(original, &expected);
    QTextCursor end(&expected);
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("Kind regards"));
    QTextDocument reread;
    richtext::Memo::load(storedLetter(), &reread);
    EXPECT_EQ(reread.toPlainText(), expected.toPlainText());
    EXPECT_EQ(richtext::Memo::save(&reread), richtext::Memo::save(&expected));
    EXPECT_EQ(richtext::PageSetup::of(&reread), richtext::PageSetup::of(&expected));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
}

// What each mode does on opening and closing: merge, print at once, and the close question.
TEST_F(EditorWindowTest, EveryModeOpensAndClosesAsItShould)
{
    struct Case
    {
        EditorMode mode;
        bool merges;
        bool prints;
        const char *question;
    };
    const Case cases[] = {
        {EditorMode::EditAccountLetter, true, false, "Save changes to this letter?"},
        {EditorMode::MasterLetter, false, false, "Save changes to this letter?"},
        {EditorMode::BatchTemplate, false, false, "Save changes to this letter?"},
        {EditorMode::PrintMasterLetter, false, true, nullptr},
        {EditorMode::PrintAccountLetter, true, true, nullptr},
        {EditorMode::NewAccountLetter, true, false, "Save changes to this letter?"},
        {EditorMode::EditForm, false, false, "Save changes to this form?"},
        {EditorMode::PrintForm, false, true, nullptr},
        {EditorMode::HeaderFooter, false, false, "Save changes?"},
    };
    storeLetter(kKeywordLetter);
    const QByteArray stored = storedLetter();
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        dialogs.clear();
        const QString pdf = data.file(QStringLiteral("mode%1.pdf").arg(int(c.mode)));
        if (c.prints)
            dialogs.pushPrintToFile(pdf);
        auto editor = openEditor(c.mode);
        if (c.prints) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 10000));
            EXPECT_EQ(editor->result(), QDialog::Rejected);
            EXPECT_TRUE(editor->letterPrinted());
            EXPECT_GT(pdfPages(pdf), 0);
            // The printed text was merged where the mode merges.
            EXPECT_EQ(text(*editor).contains("Jane Roe"), c.merges);
        } else {
            EXPECT_EQ(text(*editor).contains("Jane Roe"), c.merges);
            EXPECT_EQ(text(*editor).contains("[~Patient Name~]"), !c.merges);
            EXPECT_TRUE(text(*editor).contains("[~No Such Keyword~]"));
            EXPECT_EQ(letters.state(), dbf::Table::State::Edit);
            EXPECT_FALSE(editor->letterModified());
            auto *pageSetup = qmktest::named<QAction>(editor, "PageSetup1");
            editor->FileMenuClick();
            EXPECT_EQ(pageSetup->isVisible(), c.mode != EditorMode::HeaderFooter);
            // A change asks the mode's question; Cancel keeps the editor, No drops the change.
            QTest::keyClicks(editor->textEdit(), "x");
            dialogs.pushAnswer(ui::Answer::Cancel).pushAnswer(ui::Answer::No);
            qmktest::named<QAction>(editor, "FileExitItem")->trigger();
            EXPECT_TRUE(editor->isVisible());
            editor->close();
            EXPECT_FALSE(editor->isVisible());
            EXPECT_EQ(editor->result(), QDialog::Rejected);
            EXPECT_EQ(dialogs.messageTexts(), QStringList({c.question, c.question}));
            EXPECT_FALSE(editor->letterPrinted());
        }
        EXPECT_EQ(letters.state(), dbf::Table::State::Browse);
        EXPECT_EQ(storedLetter(), stored); // neither merge nor print is ever stored
    }
}

TEST_F(EditorWindowTest, MergeIsNotAChangeAndCannotBeUndone)
{
    storeLetter(kKeywordLetter);
    auto editor = openEditor(EditorMode::EditAccountLetter);
    EXPECT_EQ(text(*editor), QStringLiteral("Dear Jane Roe,\nAccount A-100 [~No Such Keyword~]."));
    EXPECT_FALSE(editor->letterModified());
    qmktest::named<QAction>(editor, "Undo1")->trigger();
    editor->textEdit()->undo();
    EXPECT_FALSE(text(*editor).contains("[~Patient Name~]"));
    // Closing at once asks nothing and leaves the row to the opener.
    qmktest::named<QAction>(editor, "FileExitItem")->trigger();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(EditorWindowTest, NewLetterTakesTheLetterMargins)
{
    auto editor = std::make_unique<TFrmEditor>();
    editor->bind(&letters);
    editor->setEditorMode(EditorMode::NewAccountLetter);
    editor->setLetterMargins({1.0, 1.25, 0.5, 0.75});
    editor->show();
    QTest::qWait(20);
    const richtext::PageSetup s = richtext::PageSetup::of(editor->document());
    EXPECT_EQ(s.marginLeft, 1440);
    EXPECT_EQ(s.marginRight, 1800);
    EXPECT_EQ(s.marginTop, 720);
    EXPECT_EQ(s.marginBottom, 1080);
    editor->FileCancelClick();
}

TEST_F(EditorWindowTest, KeywordPickerInsertsAndMergesAtOnce)
{
    const QStringList lines = letters::TFrmAddKeyword::keywordLines();
    QSet<QString> captions;
    for (const QString &line : lines) {
        if (!letters::TFrmAddKeyword::tokenForLine(line).isEmpty())
            captions.insert(line);
    }
    QSet<QString> engine;
    for (const QString &c : qmk::MergeEngine::KeywordCaptions()) {
        if (!c.isEmpty())
            engine.insert(c);
    }
    EXPECT_EQ(captions.size(), 65);
    EXPECT_EQ(captions, engine);
    EXPECT_EQ(lines.first(), QStringLiteral("         [ Patient Keywords ]"));
    EXPECT_EQ(letters::TFrmAddKeyword::tokenForLine(QString()), QString());
    EXPECT_EQ(letters::TFrmAddKeyword::tokenForLine("Patient Name"), QStringLiteral("[~Patient Name~]"));

    struct Case
    {
        EditorMode mode;
        const char *pick; // nullptr: cancel
        const char *expected;
    };
    const Case cases[] = {
        {EditorMode::EditAccountLetter, "Patient Name", "Jane Roe"},
        {EditorMode::MasterLetter, "Patient Name", "[~Patient Name~]"},
        {EditorMode::MasterLetter, "   [ User Keywords ]", ""},
        {EditorMode::MasterLetter, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pick ? c.pick : "cancel");
        storeLetter(QStringLiteral("{\\rtf1 \\par}"));
        auto editor = openEditor(c.mode);
        whenModal(QStringLiteral("FrmAddKeyword"), [&](QWidget *w) {
            auto *list = qmktest::named<QListWidget>(w, "LBKeywords");
            if (!c.pick) {
                qmktest::named<QPushButton>(w, "BtnCancel")->click();
                return;
            }
            list->setCurrentItem(list->findItems(QString::fromUtf8(c.pick), Qt::MatchExactly).value(0));
            qmktest::named<QPushButton>(w, "BtnOK")->click();
        });
        qmktest::named<QAction>(editor, "Keyword1")->trigger();
        EXPECT_EQ(text(*editor).trimmed(), QString::fromUtf8(c.expected));
        EXPECT_TRUE(editor->letterModified()); // even when nothing was inserted
        editor->FileCancelClick();
    }
}

TEST_F(EditorWindowTest, PrintedPagesMatchThePaginator)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ");
    for (int i = 0; i < 120; ++i)
        rtf += QStringLiteral("Paragraph %1 of a long appeal letter.\\par ").arg(i);
    rtf += QStringLiteral("}");
    storeLetter(rtf);
    auto editor = openEditor(EditorMode::MasterLetter);
    richtext::Paginator pages(editor->document());
    pages.setFirstPageTopMargin(1);
    ASSERT_GT(pages.pageCount(), 1);

    dialogs.pushPrint(false);
    EXPECT_FALSE(editor->FilePrintItemClick());
    EXPECT_FALSE(editor->letterPrinted());

    // A printer that cannot start: not printed, and said so.
    dialogs.pushPrintToFile(data.file("no-such-folder/letter.pdf"));
    EXPECT_FALSE(editor->FilePrintItemClick());
    EXPECT_FALSE(editor->letterPrinted());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);

    const QString pdf = data.file("letter.pdf");
    dialogs.pushPrintToFile(pdf);
    EXPECT_TRUE(editor->FilePrintItemClick());
    EXPECT_TRUE(editor->letterPrinted());
    EXPECT_EQ(pdfPages(pdf), pages.pageCount());
    editor->FileCancelClick();
}

TEST_F(EditorWindowTest, ZoomScalesThePage)
{
    auto editor = openEditor(EditorMode::MasterLetter);
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    ASSERT_NE(view, nullptr);
    const int width = editor->textEdit()->width();
    const qreal textWidth = editor->document()->textWidth();
    qmktest::named<QAction>(editor, "Zoom200")->trigger();
    EXPECT_EQ(view->zoom(), 200);
    EXPECT_EQ(editor->textEdit()->width(), 2 * width);     // the page grows on the screen
    EXPECT_EQ(editor->document()->textWidth(), textWidth); // the text keeps its lines
    editor->ZoomClick(110);
    editor->Zooming1Click();
    for (int z : {50, 75, 100, 125, 150, 200})
        EXPECT_FALSE(qmktest::named<QAction>(editor, qPrintable(QStringLiteral("Zoom%1").arg(z)))->isChecked())
            << z;
    editor->ZoomClick(75);
    editor->Zooming1Click();
    EXPECT_TRUE(qmktest::named<QAction>(editor, "Zoom75")->isChecked());
    editor->FileCancelClick();
}

TEST_F(EditorWindowTest, LockedRowIsReported)
{
    dbf::Table other;
    other.open(data.path() + "MasterLetters.dbf");
    other.first();
    other.edit(); // another workstation is editing this letter
    auto editor = openEditor(EditorMode::MasterLetter);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts().first().contains("another workstation"));
    other.cancel();
}

TEST_F(EditorWindowTest, SpellCheckChangesAndAddsWords)
{
    ASSERT_NO_FATAL_FAILURE(useDictionary("SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n", "3\nhello\nworld\ndear\n"));
    storeLetter(QStringLiteral("{\\rtf1 Dear wrold, [~Patinet Name~] Quillmark\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    whenModal(QStringLiteral("SpellDialog"), [&](QWidget *w) {
        qmktest::named<QListWidget>(w, "LBSuggestions")->setCurrentRow(0); // the first suggestion, "world"
        qmktest::named<QPushButton>(w, "BtnChange")->click();
        whenModal(QStringLiteral("SpellDialog"),
                  [](QWidget *w2) { qmktest::named<QPushButton>(w2, "BtnAdd")->click(); });
    });
    dialogs.pushAnswer(ui::Answer::Yes);
    qmktest::named<QAction>(editor, "SpellCheck1")->trigger();
    EXPECT_EQ(text(*editor), QStringLiteral("Dear world, [~Patinet Name~] Quillmark"));
    EXPECT_TRUE(editor->letterModified());
    EXPECT_EQ(dialogs.messageTexts().last(), QStringLiteral("The spelling check is complete."));
    QFile user(TFrmEditor::userDictionaryPath());
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll().trimmed(), QByteArray("Quillmark"));
    editor->FileCancelClick();

    // Without dictionaries one message and no check.
    TFrmEditor::setSpellDictionaries({data.file("none.aff"), data.file("none.dic"), {}});
    dialogs.clear();
    auto second = openEditor(EditorMode::MasterLetter);
    second->WPToolSpellChkClick();
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
    second->FileCancelClick();
    TFrmEditor::setSpellDictionaries({richtext::SpellChecker::defaultAffix(),
                                      richtext::SpellChecker::defaultDictionary(),
                                      richtext::SpellChecker::defaultExtraDictionaries()});
}

// The check keeps one window in one place; Enter only ever ignores a word until the
// user picks or types its replacement; Ignore All and Change All cover every occurrence.
TEST_F(EditorWindowTest, SpellCheckWindowStaysAndEnterChangesNothingUnchosen)
{
    ASSERT_NO_FATAL_FAILURE(useDictionary("SET UTF-8\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n",
                                          "5\nhello\nworld\ndear\npolicy\nclaim\n"));
    storeLetter(QStringLiteral("{\\rtf1 policy BHP claim CLM wrold BHP wrold helo CLM helo\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    QList<QWidget *> windows;
    QList<QPoint> places;
    QStringList asked;
    // What the user does with each word shown, in order.
    const QList<std::function<void(QWidget *)>> steps = {
        // "BHP": the user tabs to the suggestions (the list marks its first line) and
        // presses Enter right away, as a quick typist would: the word stays.
        [](QWidget *w) {
            auto *list = qmktest::named<QListWidget>(w, "LBSuggestions");
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(list, &focusIn);
            EXPECT_EQ(qmktest::named<QLineEdit>(w, "EdChangeTo")->text(), "BHP");
            QTest::keyClick(w, Qt::Key_Return);
        },
        // "CLM": Ignore All.
        [](QWidget *w) { qmktest::named<QPushButton>(w, "BtnIgnoreAll")->click(); },
        // "wrold": the list gets the focus (and marks "world"): still nothing chosen;
        // then pick "world", Change All.
        [](QWidget *w) {
            auto *list = qmktest::named<QListWidget>(w, "LBSuggestions");
            ASSERT_GT(list->count(), 0);
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(list, &focusIn);
            EXPECT_EQ(qmktest::named<QLineEdit>(w, "EdChangeTo")->text(), "wrold");
            EXPECT_FALSE(qmktest::named<QPushButton>(w, "BtnChange")->isDefault());
            const auto found = list->findItems("world", Qt::MatchExactly);
            ASSERT_FALSE(found.isEmpty());
            list->setCurrentItem(found.first());
            qmktest::named<QPushButton>(w, "BtnChangeAll")->click();
        },
        // the second "BHP": Ignore only ignored the first.
        [](QWidget *w) { qmktest::named<QPushButton>(w, "BtnIgnore")->click(); },
        // "helo": type a replacement and press Enter: now Enter changes.
        [](QWidget *w) {
            auto *edit = qmktest::named<QLineEdit>(w, "EdChangeTo");
            edit->setText("hello");
            QTest::keyClick(edit, Qt::Key_Return);
        },
        // the second "helo": Cancel ends the check.
        [](QWidget *w) { qmktest::named<QPushButton>(w, "BtnCancel")->click(); },
    };
    std::function<void(int)> step = [&](int i) {
        whenModal(QStringLiteral("SpellDialog"), [&, i](QWidget *w) {
            windows << w;
            places << w->pos();
            asked << qmktest::named<QLabel>(w, "LblWord")->text();
            EXPECT_FALSE(qmktest::named<QPushButton>(w, "BtnChange")->isDefault()) << i;
            if (i + 1 < steps.size())
                step(i + 1);
            steps[i](w);
        });
    };
    step(0);
    qmktest::named<QAction>(editor, "SpellCheck1")->trigger();
    EXPECT_EQ(asked, (QStringList{"BHP", "CLM", "wrold", "BHP", "helo", "helo"}));
    EXPECT_EQ(text(*editor), QStringLiteral("policy BHP claim CLM world BHP world hello CLM helo"));
    ASSERT_EQ(windows.size(), 6);
    for (int i = 1; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i], windows[0]) << "one window for the whole check";
        EXPECT_EQ(places[i], places[0]) << "the window stays where it is";
    }
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << "a cancelled check reports nothing";
    editor->FileCancelClick();
    TFrmEditor::setSpellDictionaries({richtext::SpellChecker::defaultAffix(),
                                      richtext::SpellChecker::defaultDictionary(),
                                      richtext::SpellChecker::defaultExtraDictionaries()});
}

// Format > Font... starts from the selection's font and goes through the dialog
// service; OK without a change keeps the text as it was (family name included).
TEST_F(EditorWindowTest, FontDialogStartsFromTheSelection)
{
    storeLetter(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs22 Plain "
                               "{\\b\\fs28 Bold}\\f1  tail\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    QTextCursor cursor(editor->document());
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    editor->textEdit()->setTextCursor(cursor);
    // What the dialog shows for the selection: Arial as the face that stands in for it.
    QFont same(QFontInfo(QFont("Arial")).family(), 14);
    same.setBold(true);
    dialogs.pushFont(same);
    qmktest::named<QAction>(editor, "Font1")->trigger();
    const auto calls = dialogs.calls(ui::DialogCall::Kind::Font);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Arial");
    EXPECT_EQ(calls[0].arguments.value(0), "Bold");
    EXPECT_EQ(calls[0].arguments.value(1), "14");
    auto formatAt = [&](int pos) {
        QTextCursor c(editor->document());
        c.setPosition(pos);
        return c.charFormat();
    };
    EXPECT_EQ(formatAt(8).fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(formatAt(8).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(8).fontPointSize(), 14);
    // A real change: Times New Roman italic 12 on the selection only.
    QFont other(QFontInfo(QFont("Times New Roman")).family(), 12);
    other.setItalic(true);
    dialogs.pushFont(other);
    qmktest::named<QAction>(editor, "Font1")->trigger();
    EXPECT_EQ(formatAt(8).fontFamilies().toStringList(), QStringList{other.family()});
    EXPECT_TRUE(formatAt(8).fontItalic());
    EXPECT_NE(formatAt(8).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(8).fontPointSize(), 12);
    EXPECT_EQ(formatAt(3).fontFamilies().toStringList(), QStringList{"Arial"}) << "outside the selection";
    EXPECT_EQ(formatAt(3).fontPointSize(), 11);
    // Cancelled: nothing changes.
    dialogs.pushFont(std::nullopt);
    qmktest::named<QAction>(editor, "Font1")->trigger();
    EXPECT_EQ(formatAt(8).fontPointSize(), 12);
    editor->FileCancelClick();
}

// A new blank letter is an empty text in the letters' default font, Arial 11, and
// what is typed into it stays Arial 11 when saved.
TEST_F(EditorWindowTest, BlankLetterIsArialEleven)
{
    QTextDocument blank; // as a new letter is made: a document nobody gave a font
    const QByteArray stored = richtext::Memo::save(&blank);
    EXPECT_TRUE(stored.contains("Arial;")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("\\fs22")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("Sans Serif")) << stored.toStdString();
    storeLetter(QString::fromLatin1(stored));
    auto editor = openEditor(EditorMode::MasterLetter);
    QTest::keyClicks(editor->textEdit(), "Dear");
    QTextCursor c(editor->document());
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), "Arial");
    EXPECT_EQ(c.charFormat().fontPointSize(), 11);
    EXPECT_EQ(QFontInfo(c.charFormat().font()).family(), QFontInfo(QFont("Arial")).family());
    editor->FileSaveItemClick();
    const QByteArray saved = storedLetter();
    EXPECT_TRUE(saved.contains("Arial;")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\\fs22 Dear")) << saved.toStdString();
}

TEST_F(EditorWindowTest, PasteKeepsFormattingAndNewLetterKeepsItsMargins)
{
    storeLetter(QStringLiteral("{\\rtf1 Start\\par}"));
    auto editor = std::make_unique<TFrmEditor>();
    editor->bind(&letters);
    editor->setEditorMode(EditorMode::NewAccountLetter);
    editor->setLetterMargins({1.0, 1.0, 1.0, 1.0});
    editor->show();
    QTest::qWait(20);
    // Another program's rich text: its bold survives the paste.
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p>plain <b>strong</b></p>"));
    mime->setText(QStringLiteral("plain strong"));
    QApplication::clipboard()->setMimeData(mime);
    editor->textEdit()->moveCursor(QTextCursor::End);
    richtext::PageSetup wide = richtext::PageSetup::of(editor->document());
    wide.setMarginsInches(0.2, 0.2, 0.2, 0.2);
    wide.applyTo(editor->document());
    qmktest::named<QAction>(editor, "EditPasteItem")->trigger();
    EXPECT_TRUE(text(*editor).contains("plain strong"));
    const int at = text(*editor).indexOf("strong") + 2;
    QTextCursor probe(editor->document());
    probe.setPosition(at);
    EXPECT_TRUE(probe.charFormat().font().bold());
    EXPECT_EQ(richtext::PageSetup::of(editor->document()).marginLeft, 1440); // margins put back
    EXPECT_TRUE(editor->letterModified());

    // Typing can be undone; the undo key is Ctrl+U.
    const QString before = text(*editor);
    QTest::keyClicks(editor->textEdit(), "zz");
    EXPECT_EQ(qmktest::named<QAction>(editor, "Undo1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+U")));
    qmktest::named<QAction>(editor, "Undo1")->trigger();
    EXPECT_FALSE(text(*editor).contains("zz"));
    editor->FileCancelClick();
    EXPECT_EQ(storedLetter(), QByteArray("{\\rtf1 Start\\par}"));
}

TEST_F(EditorWindowTest, FormatsPicturesAndPageSetupSurviveSaving)
{
    storeLetter(QStringLiteral("{\\rtf1 First line\\par Second line\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    auto *edit = editor->textEdit();
    edit->moveCursor(QTextCursor::Start);
    edit->moveCursor(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    qmktest::named<QAction>(editor, "WPBold")->trigger();
    qmktest::named<QAction>(editor, "WPCenter")->trigger();
    auto *ruler = qmktest::named<letters::EditorRuler>(editor, "Ruler");
    ASSERT_NE(ruler, nullptr);
    ruler->addTabStop(1.5);
    EXPECT_EQ(ruler->tabStopsInches(), QList<double>({1.5}));

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(data.file("logo.png")));
    edit->moveCursor(QTextCursor::End);
    dialogs.pushFileName(data.file("logo.png"));
    qmktest::named<QAction>(editor, "InsertGraphicImage1")->trigger();

    whenModal(QStringLiteral("PageSetupDialog"), [](QWidget *w) {
        qmktest::named<QDoubleSpinBox>(w, "EdLeft")->setValue(0.5);
        qmktest::named<QRadioButton>(w, "RbLandscape")->setChecked(true);
        qmktest::named<QDialogButtonBox>(w, "Buttons")->button(QDialogButtonBox::Ok)->click();
    });
    qmktest::named<QAction>(editor, "PageSetup1")->trigger();
    qmktest::named<QAction>(editor, "FileSaveItem")->trigger();
    ASSERT_EQ(editor->result(), QDialog::Accepted);

    QTextDocument reread;
    richtext::Memo::load(storedLetter(), &reread);
    const richtext::PageSetup s = richtext::PageSetup::of(&reread);
    EXPECT_EQ(s.marginLeft, 720);
    EXPECT_TRUE(s.landscape);
    const QTextBlock first = reread.begin();
    EXPECT_TRUE(QTextCursor(first).charFormat().font().bold()
                || first.begin().fragment().charFormat().font().bold());
    EXPECT_TRUE(first.blockFormat().alignment() & Qt::AlignHCenter);
    ASSERT_EQ(first.blockFormat().tabPositions().size(), 1);
    EXPECT_NEAR(first.blockFormat().tabPositions().first().position, 144.0, 0.5);
    EXPECT_TRUE(storedLetter().contains("\\pngblip"));
}

TEST_F(EditorWindowTest, ReplaceAllDoesNotReplaceItsOwnResult)
{
    storeLetter(QStringLiteral("{\\rtf1 claim and claim\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    letters::EditorFindDialog find(editor->textEdit(), true);
    find.setFindText(QStringLiteral("claim"));
    find.setReplaceText(QStringLiteral("denied claim"));
    EXPECT_EQ(find.replaceAll(), 2);
    EXPECT_EQ(text(*editor), QStringLiteral("denied claim and denied claim"));
    EXPECT_TRUE(editor->letterModified());
    editor->textEdit()->undo(); // one step
    EXPECT_EQ(text(*editor), QStringLiteral("claim and claim"));
    editor->FileCancelClick();
}

TEST_F(EditorWindowTest, CancelledPrintInPrintModeStillCloses)
{
    dialogs.pushPrint(false);
    auto editor = openEditor(EditorMode::PrintMasterLetter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 10000));
    EXPECT_FALSE(editor->letterPrinted());
    EXPECT_EQ(letters.state(), dbf::Table::State::Browse);

    // A printer fault leaves the letter on screen; leaving then asks nothing and stores nothing.
    storeLetter(kKeywordLetter);
    dialogs.clear();
    dialogs.pushPrintToFile(data.file("no-such-folder/letter.pdf"));
    auto failed = openEditor(EditorMode::PrintAccountLetter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.messageTexts().size() == 1; }, 10000));
    QTest::qWait(20);
    EXPECT_TRUE(failed->isVisible());
    qmktest::named<QAction>(failed, "FileExitItem")->trigger();
    EXPECT_FALSE(failed->isVisible());
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_FALSE(failed->letterPrinted());
    EXPECT_EQ(storedLetter(), kKeywordLetter.toLatin1());
}

TEST_F(EditorWindowTest, GatewayOpensTheEditor)
{
    letters::installEditor();
    ASSERT_TRUE(qmk::EditorGateway::isAvailable());
    storeLetter(kKeywordLetter);
    dialogs.pushPrintToFile(data.file("gateway.pdf"));
    qmk::EditorRequest request;
    request.mode = EditorMode::PrintAccountLetter;
    request.table = &letters;
    request.caption = QStringLiteral("Letter: Test");
    request.merge = engine;
    const qmk::EditorResult result = qmk::EditorGateway::open(request);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.printed);
    EXPECT_TRUE(result.plainText.startsWith("Dear Jane Roe,"));
    qmk::EditorGateway::setOpener({});
}

} // namespace

namespace {

// What the window that opened the editor did to the letter's row while the user was elsewhere,
// and whether Save can still put the text on that row.
struct RowMeanwhileCase
{
    const char *name;
    std::function<void(dbf::Table &)> meanwhile;
    bool saves;
};

class EditorSaveTest : public EditorWindowTest, public ::testing::WithParamInterface<RowMeanwhileCase>
{
protected:
    QByteArray letterOfRow(dbf::Bookmark row)
    {
        dbf::Table other;
        other.open(data.path() + "MasterLetters.dbf");
        return other.gotoBookmark(row) ? other.memoBytes("LETTER") : QByteArray();
    }
};

} // namespace

// Save never closes the editor without the text stored: it puts the text on the row it was read
// from, locked again, even when that row left edit state under the editor, or says why it cannot
// and stays open with the text.
TEST_P(EditorSaveTest, SaveStoresTheTextOnItsOwnRowOrSaysWhy)
{
    const dbf::Bookmark row = letters.bookmark();
    letters.next();
    ASSERT_FALSE(letters.eof());
    const dbf::Bookmark otherRow = letters.bookmark();
    const QByteArray otherLetter = letterOfRow(otherRow);
    letters.first();
    ASSERT_EQ(letters.bookmark(), row);

    auto editor = openEditor(EditorMode::MasterLetter);
    ASSERT_EQ(letters.state(), dbf::Table::State::Edit);
    editor->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->textEdit(), "Typed while away");
    GetParam().meanwhile(letters);
    QTest::keyClick(editor->textEdit(), Qt::Key_S, Qt::ControlModifier);

    QTextDocument stored;
    richtext::Memo::load(letterOfRow(row), &stored);
    EXPECT_EQ(letterOfRow(otherRow), otherLetter) << "no other letter is written";
    if (GetParam().saves) {
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        EXPECT_TRUE(stored.toPlainText().contains("Typed while away"));
        EXPECT_EQ(letters.state(), dbf::Table::State::Browse);
        EXPECT_FALSE(letters.isRecordLocked());
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
    } else {
        EXPECT_TRUE(editor->isVisible()) << "the editor stays open with the text";
        EXPECT_TRUE(editor->letterModified());
        EXPECT_TRUE(text(*editor).contains("Typed while away"));
        ASSERT_EQ(dialogs.messageTexts().size(), 1);
        EXPECT_TRUE(dialogs.messageTexts().first().contains("cannot be saved"))
            << dialogs.messageTexts().first().toStdString();
        editor->FileCancelClick();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Editor, EditorSaveTest,
    ::testing::Values(RowMeanwhileCase{"StillInEdit", [](dbf::Table &) {}, true},
                      RowMeanwhileCase{"PostedByItsWindow", [](dbf::Table &t) { t.post(); }, true},
                      RowMeanwhileCase{"PostedAndMovedOn",
                                       [](dbf::Table &t) {
                                           t.post();
                                           t.next();
                                       },
                                       true},
                      RowMeanwhileCase{"RowRemoved",
                                       [](dbf::Table &t) {
                                           t.post();
                                           t.deleteRecord();
                                       },
                                       false},
                      RowMeanwhileCase{"AnotherRowInEdit",
                                       [](dbf::Table &t) {
                                           t.post();
                                           t.next();
                                           t.edit();
                                       },
                                       false}),
    [](const ::testing::TestParamInfo<RowMeanwhileCase> &info) { return std::string(info.param.name); });

// A letter opens at its first line with the page's top left corner in view, however long it
// is; the whole page can be scrolled to, across and down, in a window narrower than the page;
// in a wider one the page stands in the middle.
TEST_F(EditorWindowTest, OpensAtTheTopWithTheWholePageReachable)
{
    auto editor = openLongLetter();
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(editor->textEdit()->textCursor().position(), 0);
    EXPECT_FALSE(editor->document()->isUndoAvailable()) << "laying out the page is nothing to undo";
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->horizontalScrollBar()->value(), view->horizontalScrollBar()->minimum());
    ASSERT_NE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0) << "the page is wider than the window";
    // Scrolled fully right, the page's right edge is inside the window.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    // The page drawn in the view is the whole page widget.
    QWidget *page = editor->textEdit();
    const auto pageRight = [&] { return page->mapTo(view->viewport(), QPoint(page->width(), 0)).x(); };
    EXPECT_LE(pageRight(), view->viewport()->width());
    EXPECT_GE(view->pageLeftInViewport(), -view->horizontalScrollBar()->maximum());

    editor->resize(1400, 560);
    QTest::qWait(20);
    const int left = view->pageLeftInViewport();
    const int right = view->viewport()->width() - pageRight();
    EXPECT_GT(left, 0);
    EXPECT_NEAR(left, right, 2) << "the page stands in the middle";
    editor->FileCancelClick();
}

// A table wider than the text reaches into the margin, as it prints: nothing of it is cut.
TEST_F(EditorWindowTest, TableWiderThanTheTextIsNotCut)
{
    storeLetter(QStringLiteral(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\margl1880\\margr1880"
        "\\f0\\fs22 Before\\par\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx9000\\cellx11800"
        "\\pard\\intbl Service\\cell Description\\cell Amount $125.50\\cell\\row\\pard After\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    QTextCursor at = editor->document()->find("Amount");
    ASSERT_FALSE(at.isNull());
    QTextTable *table = at.currentTable();
    ASSERT_NE(table, nullptr);
    auto *edit = editor->textEdit();
    const QRectF frame = editor->document()->documentLayout()->frameBoundingRect(table);
    const QRect shown = edit->viewport()->geometry();
    EXPECT_GE(frame.left() + edit->viewport()->x(), shown.left());
    EXPECT_LE(frame.right() + edit->viewport()->x(), shown.right() + 1);
    // The text itself keeps the page's width: only the table stands in the margin.
    const QRectF before = editor->document()->documentLayout()->blockBoundingRect(editor->document()->begin());
    EXPECT_NEAR(before.left(), 1880 / 15.0, 1);
    editor->FileCancelClick();
}

// Format > Font on a selection of several fonts: what the user leaves as it was shown stays
// each character's own; only what was changed is applied to the whole selection.
TEST_F(EditorWindowTest, FontDialogLeavesMixedPropertiesAlone)
{
    storeLetter(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs22 Plain "
                               "{\\f1\\b\\fs28 Bold}\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    auto formatAt = [&](int pos) {
        QTextCursor c(editor->document());
        c.setPosition(pos);
        return c.charFormat();
    };
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    editor->textEdit()->setTextCursor(all);
    // OK with the font as shown (the first character's): nothing changes.
    const QFont shown(QFontInfo(QFont("Arial")).family(), 11);
    dialogs.pushFont(shown);
    qmktest::named<QAction>(editor, "Font1")->trigger();
    EXPECT_EQ(formatAt(3).fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(formatAt(3).fontPointSize(), 11);
    EXPECT_EQ(formatAt(8).fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(formatAt(8).fontPointSize(), 14);
    EXPECT_EQ(formatAt(8).fontWeight(), QFont::Bold);
    EXPECT_FALSE(editor->letterModified());
    // Italic chosen: every character becomes italic and keeps its family, size and weight.
    QFont italic = shown;
    italic.setItalic(true);
    dialogs.pushFont(italic);
    qmktest::named<QAction>(editor, "Font1")->trigger();
    EXPECT_TRUE(formatAt(3).fontItalic());
    EXPECT_TRUE(formatAt(8).fontItalic());
    EXPECT_EQ(formatAt(8).fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(formatAt(8).fontPointSize(), 14);
    EXPECT_EQ(formatAt(8).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(3).fontPointSize(), 11);
    EXPECT_TRUE(editor->letterModified());
    // A size chosen applies to all, the families still their own.
    QFont bigger = italic;
    bigger.setPointSize(16);
    dialogs.pushFont(bigger);
    qmktest::named<QAction>(editor, "Font1")->trigger();
    EXPECT_EQ(formatAt(3).fontPointSize(), 16);
    EXPECT_EQ(formatAt(8).fontPointSize(), 16);
    EXPECT_EQ(formatAt(8).fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(formatAt(3).fontFamilies().toStringList(), QStringList{"Arial"});
    editor->FileCancelClick();
}

namespace {

// What the font dialog answers on a selection of two fonts (Arial 11 and Times New Roman 14 bold),
// and what each character has afterwards.
struct MixedFontCase
{
    const char *name;
    ui::FontChoice choice;
    QString arialFamily; // "" = each keeps its own
    QString timesFamily;
    qreal arialSize;
    qreal timesSize;
    bool timesBold;
    bool italic;
    bool modified;
};

class MixedFontTest : public EditorWindowTest, public ::testing::WithParamInterface<MixedFontCase>
{ };

} // namespace

// The dialog shows the selection's mixed family, size and style blank and changes only what the
// user chose, on every character.
TEST_P(MixedFontTest, OnlyWhatIsChosenChanges)
{
    storeLetter(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs22 Plain\\par "
                               "{\\f1\\b\\fs28 Bold}\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    auto formatAt = [&](int pos) {
        QTextCursor c(editor->document());
        c.setPosition(pos);
        return c.charFormat();
    };
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    editor->textEdit()->setTextCursor(all);
    const MixedFontCase &c = GetParam();
    dialogs.pushFontChoice(c.choice);
    qmktest::named<QAction>(editor, "Font1")->trigger();

    const auto calls = dialogs.calls(ui::DialogCall::Kind::Font);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mixed, (QStringList{"family", "size", "style"}));
    EXPECT_EQ(calls[0].text, QString()) << "a mixed family shows blank";
    EXPECT_EQ(calls[0].arguments, (QStringList{QString(), QString()})) << "so do a mixed style and size";
    const QTextCharFormat arial = formatAt(3);
    const QTextCharFormat times = formatAt(8);
    EXPECT_EQ(arial.fontFamilies().toStringList(), QStringList{c.arialFamily.isEmpty() ? "Arial" : c.arialFamily});
    EXPECT_EQ(times.fontFamilies().toStringList(),
              QStringList{c.timesFamily.isEmpty() ? "Times New Roman" : c.timesFamily});
    EXPECT_EQ(arial.fontPointSize(), c.arialSize);
    EXPECT_EQ(times.fontPointSize(), c.timesSize);
    EXPECT_EQ(times.fontWeight() >= QFont::DemiBold, c.timesBold);
    EXPECT_LT(arial.fontWeight(), QFont::DemiBold);
    EXPECT_EQ(arial.fontItalic(), c.italic);
    EXPECT_EQ(times.fontItalic(), c.italic);
    EXPECT_EQ(editor->letterModified(), c.modified);
    editor->FileCancelClick();
}

INSTANTIATE_TEST_SUITE_P(
    Editor, MixedFontTest,
    ::testing::Values(MixedFontCase{"NothingChosen", ui::FontChoice(), {}, {}, 11, 14, true, false, false},
                      MixedFontCase{"SizeOnly",
                                    [] {
                                        ui::FontChoice c;
                                        c.pointSize = 16.0;
                                        return c;
                                    }(),
                                    {},
                                    {},
                                    16,
                                    16,
                                    true,
                                    false,
                                    true},
                      MixedFontCase{"FamilyOnly",
                                    [] {
                                        ui::FontChoice c;
                                        c.family = QStringLiteral("Courier New");
                                        return c;
                                    }(),
                                    "Courier New", "Courier New", 11, 14, true, false, true},
                      MixedFontCase{"ItalicStyle",
                                    [] {
                                        ui::FontChoice c;
                                        c.bold = false;
                                        c.italic = true;
                                        return c;
                                    }(),
                                    {},
                                    {},
                                    11,
                                    14,
                                    false,
                                    true,
                                    true},
                      MixedFontCase{"UnderlineOnly",
                                    [] {
                                        ui::FontChoice c;
                                        c.underline = true;
                                        return c;
                                    }(),
                                    {},
                                    {},
                                    11,
                                    14,
                                    true,
                                    false,
                                    true}),
    [](const ::testing::TestParamInfo<MixedFontCase> &info) { return std::string(info.param.name); });

namespace {

struct PlaceCase
{
    const char *name;
    QRect word;
    QRect frame; // where the window is, with its frame
    bool keep;   // the window is up and may stay where it is
    QPoint expected;
};

class SpellWindowPlace : public ::testing::TestWithParam<PlaceCase>
{ };

const QRect kScreen(0, 0, 1024, 768);

} // namespace

// The spelling window never covers the word it shows: it stays where it is while that is clear
// of the word, else it goes below the word, else beside it, else above, inside the screen.
TEST_P(SpellWindowPlace, KeepsClearOfTheWord)
{
    const PlaceCase &c = GetParam();
    const QPoint to = letters::EditorSpellDialog::placeClearOf(c.word, c.frame, kScreen, c.keep);
    EXPECT_EQ(to, c.expected);
    const QRect placed(to, c.frame.size());
    EXPECT_FALSE(placed.intersects(c.word));
    EXPECT_TRUE(kScreen.contains(placed));
}

INSTANTIATE_TEST_SUITE_P(
    Editor, SpellWindowPlace,
    ::testing::Values(
        PlaceCase{"StaysWhereItIsWhenClear", {100, 100, 60, 16}, {500, 400, 300, 250}, true, {500, 400}},
        PlaceCase{"MovesBelowWhenCovering", {100, 100, 60, 16}, {50, 50, 300, 250}, true, {100, 124}},
        PlaceCase{"FirstShownGoesBelow", {100, 100, 60, 16}, {500, 400, 300, 250}, false, {100, 124}},
        PlaceCase{"BelowKeptInsideTheScreen", {900, 100, 60, 16}, {0, 0, 300, 250}, false, {724, 124}},
        PlaceCase{"RightWhenNoRoomBelow", {100, 600, 60, 16}, {0, 0, 300, 250}, false, {168, 518}},
        PlaceCase{"LeftWhenNoRoomBelowOrRight", {800, 600, 60, 16}, {0, 0, 300, 250}, false, {492, 518}},
        PlaceCase{"AboveWhenNothingElseFits", {400, 600, 300, 16}, {0, 0, 400, 250}, false, {400, 342}}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

namespace {

// Quick View has no page margin: a table whose rows start left of the text (a negative row
// indent, as other word processors write it) moves the text right instead of losing the first
// letters of its cells. A letter without such a table keeps its place.
TEST_F(EditorWindowTest, QuickViewShowsATableThatStartsLeftOfTheMarginWhole)
{
    // clang-format off
    const struct { const char *name; const char *rtf; bool table; } cases[] = {
        {"row indented into the margin", R"({\rtf1\ansi Before\par\trowd\trleft-900\cellx1500\cellx3000\intbl Claim\cell Amount\cell\row After\par})", true},
        {"plain letter", R"({\rtf1\ansi Plain letter\par})", false},
    };
    // clang-format on
    for (const auto &c : cases) {
        storeLetter(QString::fromLatin1(c.rtf));
        letters::TFrmQckView viewer(letters);
        viewer.show();
        QTest::qWait(20);
        auto *text = qmktest::named<QTextEdit>(viewer, "DBRichEdit1");
        ASSERT_NE(text, nullptr);
        QTextCursor first(text->document());
        if (c.table) {
            QTextTable *table = nullptr;
            for (QTextFrame *frame : text->document()->rootFrame()->childFrames())
                table = table ? table : qobject_cast<QTextTable *>(frame);
            ASSERT_NE(table, nullptr) << c.name;
            first = table->cellAt(0, 0).firstCursorPosition();
        }
        EXPECT_GE(text->cursorRect(first).left(), 0) << c.name;
        if (!c.table) {
            EXPECT_LE(text->cursorRect(first).left(), 12) << c.name;
        }
        viewer.accept();
    }
}

// Page Down moves the caret by what the window shows of the letter, and the window follows it:
// the page is as tall as the letter, so its own height would take the caret to the end at once.
TEST_F(EditorWindowTest, PageDownMovesByWhatTheWindowShows)
{
    auto editor = openLongLetter();
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    ASSERT_NE(view, nullptr);
    auto *text = editor->textEdit();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_PageDown);
    const int first = text->textCursor().blockNumber();
    EXPECT_GT(first, 5);
    EXPECT_LT(first, 60) << "one page of the window, not the whole letter";
    QTest::keyClick(text, Qt::Key_PageDown);
    EXPECT_GT(text->textCursor().blockNumber(), first);
    const QRect caret = view->rectOnScreen(text->cursorRect());
    const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    EXPECT_TRUE(shown.intersects(caret)) << "the window follows the caret";
    QTest::keyClick(text, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_TRUE(text->textCursor().hasSelection());
    editor->FileCancelClick();
}

// Enter makes a new paragraph in the format of the one it splits, also on a blank line: the
// blank paragraph is stored, and the text after it keeps alignment, indent and size.
TEST_F(EditorWindowTest, EnterKeepsTheParagraphFormatAcrossBlankLines)
{
    // clang-format off
    const struct { const char *name; const char *format; Qt::Alignment align; double indent; double size; } cases[] = {
        {"centred", "\\qc\\fs22", Qt::AlignHCenter, 0, 11},
        {"indented", "\\li720\\fs22", Qt::AlignLeft, 48, 11},
        {"20 pt", "\\fs40", Qt::AlignLeft, 0, 20},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        storeLetter(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard%1\\f0 AAA\\par}").arg(c.format));
        auto editor = openEditor(EditorMode::MasterLetter);
        auto *text = editor->textEdit();
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("BBB"));
        EXPECT_EQ(editor->document()->blockCount(), 3) << "the blank line shows";
        editor->FileSaveItemClick();

        QTextDocument stored;
        richtext::Memo::load(storedLetter(), &stored);
        ASSERT_EQ(stored.blockCount(), 3) << storedLetter().toStdString();
        for (int i = 0; i < 3; ++i) {
            const QTextBlock b = stored.findBlockByNumber(i);
            EXPECT_EQ(b.text(), QStringList({"AAA", "", "BBB"}).at(i));
            EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, c.align) << i;
            EXPECT_DOUBLE_EQ(b.blockFormat().leftMargin(), c.indent) << i;
            const QTextCharFormat chars = b.text().isEmpty() ? b.charFormat() : b.begin().fragment().charFormat();
            EXPECT_DOUBLE_EQ(chars.fontPointSize(), c.size) << i;
        }
    }
}

// The view follows the caret also when a key does not move it (End at the end of a long letter
// with the view scrolled away), and a size change over a large selection leaves the caret in sight.
TEST_F(EditorWindowTest, ViewShowsTheCaretAfterKeysThatDoNotMoveIt)
{
    auto editor = openLongLetter();
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    auto *text = editor->textEdit();
    text->setFocus();
    auto caretShown = [&] {
        const QRect caret = view->rectOnScreen(text->cursorRect());
        const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
        return shown.intersects(caret);
    };
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(caretShown());
    for (auto key : {std::pair{Qt::Key_End, Qt::ControlModifier}, std::pair{Qt::Key_End, Qt::NoModifier}}) {
        view->verticalScrollBar()->setValue(0);
        ASSERT_FALSE(caretShown());
        QTest::keyClick(text, key.first, key.second);
        EXPECT_TRUE(caretShown()) << "modifiers " << int(key.second);
    }

    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(caretShown());
    emit qmktest::named<QComboBox>(editor, "FontSize")->textActivated(QStringLiteral("20"));
    QTest::qWait(20);
    EXPECT_TRUE(caretShown()) << "the view stays with the caret at the end of the selection";
    editor->FileCancelClick();
}

// Export Letter to File as text writes the bytes of the program's other text files.
TEST_F(EditorWindowTest, ExportAsTextWritesWindowsTextWithCrLf)
{
    storeLetter(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 \\endash  \\ldblquote "
                               "appeal\\rdblquote\\par Second\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    const QString path = data.file("letter.txt");
    dialogs.pushFileName(path);
    qmktest::named<QAction>(editor, "ExportLettertoFile1")->trigger();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("Caf\xE9 \x96 \x93"
                         "appeal\x94\r\nSecond\r\n"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
    editor->FileCancelClick();
}

// Redo on Ctrl+Y after Undo on Ctrl+U; the colour menu names its colours; a print that failed is
// a warning, as the batch window shows it.
TEST_F(EditorWindowTest, RedoColourNamesAndPrintFailureWarning)
{
    storeLetter(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Start\\par}"));
    auto editor = openEditor(EditorMode::MasterLetter);
    auto *text = editor->textEdit();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral(" more"));
    QTest::keyClick(text, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(editor->document()->toPlainText(), QStringLiteral("Start"));
    QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->document()->toPlainText(), QStringLiteral("Start more"));
    EXPECT_EQ(qmktest::named<QAction>(editor, "Redo1")->text(), QStringLiteral("&Redo"));

    QStringList names;
    for (QAction *a : qmktest::named<QToolButton>(editor, "FontColor")->menu()->actions()) {
        names << a->text();
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    }
    EXPECT_EQ(names.size(), 16);
    EXPECT_TRUE(names.contains("Black") && names.contains("Red") && names.contains("Navy"))
        << names.join(',').toStdString();
    EXPECT_FALSE(names.join(',').contains('#'));
    qmktest::named<QAction>(editor, "ColorRed")->trigger();

    dialogs.pushPrintToFile(data.file("no-such-folder/letter.pdf"));
    EXPECT_FALSE(editor->FilePrintItemClick());
    ASSERT_NE(dialogs.lastMessage(), nullptr);
    EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
    editor->FileCancelClick();
}

} // namespace
