// The letter editor on a real X display with a window manager: where it opens in a letter, the
// page's scroll bars, and the spelling window's place beside the word, which the offscreen
// platform cannot show.

#include "support/NamedWidget.h"
#include "core/AppState.h"
#include "letters/EditorPageView.h"
#include "letters/EditorSpellDialog.h"
#include "letters/EditorTextEdit.h"
#include "letters/TFrmEditor.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/SpellChecker.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

class EditorDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "these tests need an X display with a window manager: run them through scripts/test";
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(data.path() + QStringLiteral("Data/")));
        letters.open(qmk::appState().DataFolder + QStringLiteral("MasterLetters.dbf"));
        letters.first();
    }
    void TearDown() override
    {
        if (letters.isOpen() && letters.state() != dbf::Table::State::Browse)
            letters.cancel();
        letters::TFrmEditor::setSpellDictionaries({richtext::SpellChecker::defaultAffix(),
                                                   richtext::SpellChecker::defaultDictionary(),
                                                   richtext::SpellChecker::defaultExtraDictionaries()});
    }

    void storeLetter(const QString &rtf)
    {
        letters.edit();
        letters.setMemoBytes(QStringLiteral("LETTER"), rtf.toLatin1());
        letters.post();
    }
    // Shows the editor on the first master letter in a window of the given size.
    std::unique_ptr<letters::TFrmEditor> openEditor(QSize size)
    {
        auto editor = std::make_unique<letters::TFrmEditor>();
        editor->bind(&letters, QStringLiteral("LETTER"));
        editor->setEditorMode(qmk::EditorMode::MasterLetter);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        QTest::qWait(100);
        editor->resize(size);
        QTest::qWait(200);
        return editor;
    }
    static QString longLetter(const QString &line, int lines)
    {
        QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ");
        for (int i = 0; i < lines; ++i)
            rtf += line.arg(i) + QStringLiteral("\\par ");
        return rtf + QStringLiteral("}");
    }

    qmktest::TempFolder data;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    dbf::Table letters;
};

// In the editor's usual 780-pixel window a long letter opens at its first line, both scroll
// bars are shown, and scrolling right brings the page's right edge into view.
TEST_F(EditorDisplay, OpensAtTheTopWithBothScrollBars)
{
    storeLetter(longLetter(QStringLiteral("Paragraph %1 of a long letter."), 150));
    auto editor = openEditor(QSize(780, 560));
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(editor->textEdit()->textCursor().position(), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
    // The first line is on the screen, inside the view.
    const QRect first = view->rectOnScreen(editor->textEdit()->cursorRect(QTextCursor(editor->document())));
    const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    EXPECT_TRUE(shown.intersects(first));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    QTest::qWait(50);
    // The page drawn in the view is the whole page widget: its right edge is in view.
    QWidget *page = editor->textEdit();
    EXPECT_LE(page->mapTo(view->viewport(), QPoint(page->width(), 0)).x(), view->viewport()->width());
    editor->FileCancelClick();
}

// Each word the spelling check shows stays visible: the window stands beside or below it, on
// the real screen with its frame, wherever the word is in the window.
TEST_F(EditorDisplay, SpellingWindowNeverCoversTheWord)
{
    QFile aff(data.file("t.aff"));
    ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
    aff.write("SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
    aff.close();
    QFile dic(data.file("t.dic"));
    ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
    dic.write("4\nline\nof\nthe\nletter\n");
    dic.close();
    letters::TFrmEditor::setSpellDictionaries({aff.fileName(), dic.fileName(), {}});
    // Misspelt words at the top, the middle and further down the letter.
    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 wrongone line\\par ");
    for (int i = 0; i < 12; ++i)
        rtf += QStringLiteral("line of the letter\\par ");
    rtf += QStringLiteral("line of the letter wrongtwo\\par ");
    for (int i = 0; i < 30; ++i)
        rtf += QStringLiteral("line of the letter\\par ");
    rtf += QStringLiteral("wrongthree\\par}");
    storeLetter(rtf);
    auto editor = openEditor(QSize(780, 560));
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    ASSERT_NE(view, nullptr);
    QStringList asked;
    std::function<void()> watch = [&] {
        qmktest::whenModalNamed<QWidget>(QStringLiteral("SpellDialog"), [&](QWidget *w) {
            QTest::qWait(150); // the window manager frames and places the window
            const QString word = qmktest::named<QLabel>(w, "LblWord")->text();
            asked << word;
            QTextCursor selection = editor->textEdit()->textCursor();
            QTextCursor start(selection);
            start.setPosition(selection.selectionStart());
            QTextCursor end(selection);
            end.setPosition(selection.selectionEnd());
            const QRect onScreen = view->rectOnScreen(
                editor->textEdit()->cursorRect(start).united(editor->textEdit()->cursorRect(end)));
            EXPECT_FALSE(w->frameGeometry().intersects(onScreen))
                << word.toStdString() << ": window " << w->frameGeometry().x() << "," << w->frameGeometry().y()
                << " " << w->frameGeometry().width() << "x" << w->frameGeometry().height() << ", word "
                << onScreen.x() << "," << onScreen.y();
            EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry())) << word.toStdString();
            // The page shows the word asked about selected, on the screen itself.
            const QColor highlight = editor->textEdit()->palette().color(QPalette::Active, QPalette::Highlight);
            const QImage shown =
                QGuiApplication::primaryScreen()
                    ->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height())
                    .toImage();
            int selected = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    selected += QColor(shown.pixel(x, y)) == highlight ? 1 : 0;
            EXPECT_GT(selected, shown.width() * shown.height() / 4)
                << word.toStdString() << " is not shown selected";
            if (asked.size() < 3)
                watch();
            qmktest::named<QPushButton>(w, "BtnIgnore")->click();
        });
    };
    watch();
    qmktest::named<QAction>(editor, "SpellCheck1")->trigger();
    EXPECT_EQ(asked, (QStringList{"wrongone", "wrongtwo", "wrongthree"}));
    editor->FileCancelClick();
}

// A table whose rows start left of the text margin (as other word processors write them): a
// word selected in it, and a misspelt word's underline there, show on the screen while the rest of
// the row stays as it was.
TEST_F(EditorDisplay, SelectionInATableRowLeftOfTheMarginShowsTheRowWhole)
{
    storeLetter(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 Before\\par"
                               "\\trowd\\trgaph108\\trleft-720\\cellx2880\\cellx5760"
                               "\\pard\\intbl Wxyz cell one\\cell Second cell\\cell\\row\\pard After\\par}"));
    auto editor = openEditor(QSize(900, 600));
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    auto *text = editor->textEdit();
    QTextDocument *doc = editor->document();
    const int wordAt = doc->toPlainText().indexOf(QStringLiteral("one"));
    QTextCursor rowStart(doc);
    rowStart.setPosition(doc->toPlainText().indexOf(QStringLiteral("Wxyz")));
    QTextCursor rowEnd(doc);
    rowEnd.setPosition(wordAt);
    // "Wxyz cell ", up to a little before the word that is selected later.
    const QRect before =
        view->rectOnScreen(text->cursorRect(rowStart).united(text->cursorRect(rowEnd))).adjusted(0, 0, -4, 0);
    auto grab = [](const QRect &r) {
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    };
    auto darkPixels = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
        return n;
    };
    const int inkBefore = darkPixels(grab(before));
    ASSERT_GT(inkBefore, 20) << "Wxyz c shows";

    QTextCursor word(doc);
    word.setPosition(wordAt);
    word.setPosition(wordAt + 3, QTextCursor::KeepAnchor);
    text->setTextCursor(word);
    text->setFocus();
    QTest::qWait(200);
    EXPECT_EQ(darkPixels(grab(before)), inkBefore)
        << "the rest of the row stays as it was while a word is selected";
    QTextCursor wordStart(doc);
    wordStart.setPosition(wordAt);
    QTextCursor wordEnd(doc);
    wordEnd.setPosition(wordAt + 3);
    const QRect selected = view->rectOnScreen(text->cursorRect(wordStart).united(text->cursorRect(wordEnd)));
    const QColor highlight = text->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage shown = grab(selected.adjusted(2, 0, -2, 0));
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            lit += QColor(shown.pixel(x, y)) == highlight ? 1 : 0;
    EXPECT_GT(lit, shown.width() * shown.height() / 4) << "the selected word shows selected";

    // The spelling check's own highlight of a word there shows too.
    text->setTextCursor(QTextCursor(doc));
    QTextEdit::ExtraSelection mark;
    mark.cursor = word;
    mark.format.setBackground(Qt::yellow);
    text->setExtraSelections({mark});
    QTest::qWait(200);
    const QImage marked = grab(selected.adjusted(2, 0, -2, 0));
    int yellow = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            yellow += QColor(marked.pixel(x, y)) == QColor(Qt::yellow) ? 1 : 0;
    EXPECT_GT(yellow, marked.width() * marked.height() / 4) << "the marked word shows marked";
    EXPECT_EQ(darkPixels(grab(before)), inkBefore);
    editor->FileCancelClick();
}

} // namespace
