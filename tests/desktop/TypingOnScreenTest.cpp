// What a user types and clicks on a real X display, through the X server's own keyboard and mouse
// (xdotool), shows on the screen at once and is what is stored: the letter editor from every
// window that opens it, and the other places a user types much.

#include "support/NamedWidget.h"
#include "accounts/TFrmAccounts.h"
#include "admin/TFrmOptions.h"
#include "app/ProgramServices.h"
#include "core/EditorGateway.h"
#include "core/LetterComposer.h"
#include "letters/EditorPageView.h"
#include "letters/EditorTextEdit.h"
#include "letters/LabelInfoDialog.h"
#include "letters/TFrmEditor.h"
#include "letters/TFrmMasterLetter.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "DesktopWorkstation.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sends the user's input through the X server and lets this program's events run meanwhile.
void xdo(const QStringList &args)
{
    // The process is a local that lives only for this call and runs xdotool with exactly the
    // arguments given.
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // In a void function an ASSERT only returns from this helper, so the test that called it
    // carries on after xdotool fails to start.
    ASSERT_TRUE(p.waitForStarted(5000)) << "xdotool";
    // Polls every 5 ms with qWait instead of blocking in waitForFinished, so the events xdotool
    // causes are delivered to the widgets while it is still running.
    while (p.state() != QProcess::NotRunning)
        QTest::qWait(5);
    // A nonzero exit fails the test, with xdotool's error output as the message.
    ASSERT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
}

// Moves the X pointer to a point in global screen coordinates and clicks button 1 in a single
// xdotool call, then gives the program 50 ms to handle the press and release.
void clickAt(QPoint global)
{
    xdo({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
         QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(50);
}

// Window id 0 grabs from the whole screen, so the pixels are what the display actually shows in
// that global rectangle, and not what a widget would paint for itself.
QImage shot(const QRect &global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage();
}

// Pixels dark enough to be text.
int ink(const QRect &global)
{
    const QImage image = shot(global);
    // qGray gives 0 to 255, and only pixels below 110 are counted. In a light band the count grows
    // as characters are drawn, which is what typeWatching compares before and after each key.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return n;
}

// True once the condition holds, checked for half a second: what the user did is on the screen
// "at once".
bool withinHalfASecond(const std::function<bool()> &condition)
{
    // Checks every 20 ms. The condition is checked once more after the 500 ms have passed, so a
    // change that lands during the last wait still counts.
    QElapsedTimer clock;
    clock.start();
    do {
        if (condition())
            return true;
        QTest::qWait(20);
    } while (clock.elapsed() < 500);
    return condition();
}

// Every key typed shows on the screen within half a second, one after the other: a screen one
// key behind the text fails at the first key.
void typeWatching(const QString &keys, const QRect &band)
{
    // Each character gets its own xdotool call so that its effect is measured alone: "QQQQWWW"
    // makes seven calls and seven ink checks.
    for (const QChar key : keys) {
        // Taken before the key is sent, so the check passes only if that key adds dark pixels to
        // the band.
        const int before = ink(band);
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), QString(key)});
        if (key.isSpace())
            continue; // no ink of its own: the next key shows it moved on
        EXPECT_TRUE(withinHalfASecond([&] { return ink(band) > before; }))
            << "the key " << QString(key).toStdString() << " did not show";
    }
}

// Loads an RTF memo into a throwaway document through the program's own memo loader, so a stored
// letter compares as plain text with what the editor's document holds.
QString plainText(const QByteArray &memo)
{
    QTextDocument doc;
    richtext::Memo::load(memo, &doc);
    return doc.toPlainText();
}

// Works the editor as a user does: a click behind the first line of text, keys typed, the clipboard
// pasted, the line selected by dragging the mouse across it, and Ctrl+S. Gives back the text the
// page shows.
QString typeIntoEditor(letters::TFrmEditor *editor, int zoom)
{
    QTest::qWait(300); // the window manager frames and places the window
    // At 100 the editor stays as it opened; any other value goes through the editor's own zoom
    // handler.
    if (zoom != 100)
        editor->ZoomClick(zoom);
    QTest::qWait(100);
    auto *text = editor->textEdit();
    auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
    EXPECT_NE(view, nullptr);
    // Without the page view no screen position can be found, so the helper returns empty text,
    // which then fails the caller's contains check.
    if (!view)
        return {};
    QTextDocument *doc = editor->document();
    // Skips leading blank paragraphs to reach the first one with text. The loop stops at the last
    // block even when that block is blank.
    QTextBlock block = doc->begin();
    while (block.isValid() && block.next().isValid() && block.text().trimmed().isEmpty())
        block = block.next();
    // block.length() counts the paragraph separator, so this is the position just before it: a
    // 22-character line starting at 0 has length 23 and ends at 22.
    const int lineEnd = block.position() + block.length() - 1;
    QTextCursor end(doc);
    end.setPosition(lineEnd);
    // cursorRect is in the text edit's coordinates; rectOnScreen maps it through the page view to
    // the global coordinates that xdotool needs.
    const QRect caret = view->rectOnScreen(text->cursorRect(end));
    // 30 pixels right of the caret at 100%, scaled with zoom: 45 at 150% and 23 at 75% (qRound of
    // 22.5). The click then lands in the empty space past the line's end.
    const QPoint behind = caret.center() + QPoint(qRound(30 * zoom / 100.0), 0);
    // The viewport in global coordinates. A point outside it is scrolled out of sight, and a click
    // there would not reach the text.
    const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    EXPECT_TRUE(shown.contains(behind)) << "the first line is not in view";
    // A band the width of the view, two pixels above and below the caret line. The typed text, the
    // pasted text and the selection all show inside it.
    const QRect band(shown.left(), caret.top() - 2, shown.width(), caret.height() + 4);

    clickAt(behind);
    // It is the X click, not a cursor set in code, that has to put the caret exactly at lineEnd.
    EXPECT_EQ(text->textCursor().position(), lineEnd) << "the click did not put the caret behind the line";
    EXPECT_TRUE(text->hasFocus());

    typeWatching(QStringLiteral("QQQQWWW"), band);
    // Looked up by lineEnd, which stays in the same block because the letters are added after it.
    EXPECT_TRUE(doc->findBlock(lineEnd).text().endsWith(QStringLiteral("QQQQWWW")));

    // The clipboard is filled from inside the program, but the paste comes through the X keyboard,
    // so the editor's own handling of Ctrl+V is what is tested.
    QGuiApplication::clipboard()->setText(QStringLiteral(" pasted"));
    int before = ink(band);
    xdo({QStringLiteral("key"), QStringLiteral("ctrl+v")});
    EXPECT_TRUE(withinHalfASecond([&] { return ink(band) > before; })) << "the pasted text did not show";
    const QTextBlock typed = doc->findBlock(lineEnd);
    EXPECT_TRUE(typed.text().endsWith(QStringLiteral("QQQQWWW pasted"))) << typed.text().toStdString();

    // A drag from the line's start to its end selects the line, and the selection shows.
    QTextCursor start(doc);
    // start is the line's first position and last is the position before its separator: the two
    // ends a drag has to cover to select the whole line.
    start.setPosition(typed.position());
    QTextCursor last(doc);
    last.setPosition(typed.position() + typed.length() - 1);
    QTest::qWait(100); // the view has followed the caret
    const QRect from = view->rectOnScreen(text->cursorRect(start));
    const QRect to = view->rectOnScreen(text->cursorRect(last));
    EXPECT_TRUE(shown.contains(from.center()) && shown.contains(to.center()))
        << "the line is not in view: " << from.x() << ".." << to.x() << " in " << shown.x() << ".."
        << shown.right();
    // 20 pixels past the last character, but kept 2 pixels inside the right edge of the view: a
    // line ending at x=1500 in a view whose right edge is 1510 gives min(1520, 1508) = 1508.
    const int beyond = qMin(to.center().x() + 20, shown.right() - 2);
    // The band before the drag, kept so the selection can be found as any change of pixels, since
    // a highlight need not add dark ones.
    const QImage unselected = shot(band);
    // As a hand drags: the button goes down on the line's start, the pointer travels, and the
    // button comes up behind the line's end, each step seen by the program before the next.
    const QString y = QString::number(to.center().y());
    // Both moves use the y of the line's end, so the whole drag stays on the one line.
    xdo({QStringLiteral("mousemove"), QString::number(from.center().x() + 1), y});
    QTest::qWait(50);
    xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(50);
    EXPECT_EQ(text->textCursor().position(), typed.position()) << "the button went down off the line's start";
    // Goes through the midpoint and then past the end, so the widget sees motion between press and
    // release and not a single jump.
    for (const int x : {(from.center().x() + to.center().x()) / 2, beyond}) {
        xdo({QStringLiteral("mousemove"), QString::number(x), y});
        QTest::qWait(50);
    }
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    QTest::qWait(50);
    // The selection has to equal the whole text of the block. On a mismatch the message prints the
    // caret, the anchor, the line's range and the points used.
    EXPECT_EQ(text->textCursor().selectedText(), typed.text())
        << "caret " << text->textCursor().position() << " anchor " << text->textCursor().anchor() << " line "
        << typed.position() << ".." << typed.position() + typed.length() - 1 << " from " << from.center().x()
        << "," << from.center().y() << " to " << beyond;
    EXPECT_TRUE(withinHalfASecond([&] { return shot(band) != unselected; })) << "the selection did not show";
    // A double-click selects a word.
    const QRect word = view->rectOnScreen(text->cursorRect(last)).translated(-qRound(8 * zoom / 100.0), 0);
    // --repeat 2 clicks button 1 twice in one xdotool call, which the widget reads as a
    // double-click.
    xdo({QStringLiteral("mousemove"), QString::number(word.center().x()), QString::number(word.center().y()),
         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    // The line ends in " pasted", so the word under the pointer is "pasted".
    EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("pasted"));
    // Clicking behind the line again clears the selection before the save.
    clickAt(behind);

    xdo({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    QTest::qWait(100);
    // The whole document's plain text, which the test compares with plainText of the stored memo.
    return doc->toPlainText();
}

// Each test starts signed in, with an account seeded with a one-paragraph RTF letter. The tests
// expect no message texts to be recorded by the dialogs member.
class TypingOnScreen : public qmktest::DesktopWorkstation
{
public:
    void SetUp() override
    {
        // A fatal failure in the base SetUp stops this SetUp here, and gtest then skips the test
        // body.
        ASSERT_NO_FATAL_FAILURE(qmktest::DesktopWorkstation::SetUp());
        // A steady caret: a blink would change the pixels with nothing typed.
        flashTime = QApplication::cursorFlashTime();
        // The old flash time is read first so that TearDown can put it back.
        QApplication::setCursorFlashTime(0);
        seedAccount(QByteArray("{\\rtf1 Dear Appeals Reviewer:\\par}"));
        app::installProgramServices(); // as the program does at start
        // If signing in fails, SetUp stops here and the test body does not run.
        ASSERT_NO_FATAL_FAILURE(signIn());
        QTest::qWait(100);
    }
    void TearDown() override
    {
        QApplication::setCursorFlashTime(flashTime);
        qmktest::DesktopWorkstation::TearDown();
    }

    // Opens the "Working" group and takes the accounts window from among the MDI children; if
    // several match, the last in the list wins. It then selects A100 through the window's
    // grid-click handler.
    accounts::TFrmAccounts *accountWindow()
    {
        openGroup(QStringLiteral("Working"));
        accounts::TFrmAccounts *window = nullptr;
        for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<accounts::TFrmAccounts *>(sub->widget()))
                window = w;
        // A missing window is a non-fatal failure: callers get null and have to check it.
        EXPECT_NE(window, nullptr);
        if (window)
            window->ProcessGridClick(QStringLiteral("A100"));
        return window;
    }

    // Opens the master letters window through the main form's button handler and returns the first
    // matching child after 100 ms.
    letters::TFrmMasterLetter *masterLetters()
    {
        form->SpdBtnMasterLettersClick();
        QTest::qWait(100);
        for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<letters::TFrmMasterLetter *>(sub->widget()))
                return w;
        ADD_FAILURE() << "no master letters window";
        return nullptr;
    }

    // Runs the command; each dialog that comes up on the way is worked by answer() until the
    // editor shows, which is then typed into.
    QString throughEditor(const std::function<void()> &command, int zoom,
                          const std::function<void(QDialog *)> &answer = {})
    {
        QString shownText;
        bool reached = false;
        const qmktest::ScopedModalWatch watch =
            qmktest::whileModals([](QWidget *w) { return qobject_cast<QDialog *>(w) && w->isActiveWindow(); },
                                 [&](QWidget *w) {
                                     auto *dialog = qobject_cast<QDialog *>(w);
                                     // The editor is a QDialog itself, so it is told apart by its
                                     // type before answer() is offered the dialog.
                                     if (auto *editor = qobject_cast<letters::TFrmEditor *>(dialog)) {
                                         // Set before typing starts. From here on, every other
                                         // dialog's handler call returns false.
                                         reached = true;
                                         shownText = typeIntoEditor(editor, zoom);
                                         editor->FileCancelClick(); // saved already: it closes without a question
                                         return true;
                                     }
                                     // answer may be empty; other dialogs are then left as they
                                     // are.
                                     if (answer)
                                         answer(dialog);
                                     return !reached;
                                 });
        command();
        EXPECT_TRUE(reached) << "the editor never showed";
        return shownText;
    }

    void closeChildWindows()
    {
        // A QPointer becomes null if its subwindow is deleted while earlier ones close; such
        // entries are skipped.
        QList<QPointer<QMdiSubWindow>> open;
        for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
            open << sub;
        for (const QPointer<QMdiSubWindow> &sub : open)
            if (sub)
                sub->close();
        QTest::qWait(50);
    }

    ui::ScriptedDialogs dialogs;
    // The application's cursor flash time from before SetUp set it to 0.
    int flashTime = 0;
};

// Goes through every record and keeps the memo of the last one whose trimmed key field equals key.
// An empty key matches every record, so the last record's memo is returned; no match gives empty
// text.
QString storedLetter(const QString &file, const QString &field, const QString &keyField, const QString &key)
{
    dbf::Table t;
    t.open(file);
    QString found;
    for (t.first(); !t.eof(); t.next())
        if (key.isEmpty() || t.text(keyField).trimmed() == key)
            found = plainText(t.memoBytes(field));
    return found;
}

TEST_F(TypingOnScreen, EveryLetterEditorShowsEachKeyAndClickAndStoresWhatItShows)
{
    struct Case
    {
        const char *name;
        int zoom;
        // The text the page showed when it was saved.
        std::function<QString(TypingOnScreen &)> run; // the text the page showed when saved
        // Reads the same letter back from its table.
        std::function<QString(TypingOnScreen &)> stored;
    };
    // Account letters are looked up by DESC in Working_Letters.dbf, master letters by LETTERNAME
    // in MasterLetters.dbf.
    const auto letterRow = [](TypingOnScreen &t, const char *name) {
        return storedLetter(t.folder + QStringLiteral("Working_Letters.dbf"), QStringLiteral("LETTER"),
                            QStringLiteral("DESC"), QString::fromLatin1(name));
    };
    const auto masterRow = [](TypingOnScreen &t, const char *name) {
        return storedLetter(t.folder + QStringLiteral("MasterLetters.dbf"), QStringLiteral("LETTER"),
                            QStringLiteral("LETTERNAME"), QString::fromLatin1(name));
    };
    const Case cases[] = {
        {"account new letter", 100,
         [](TypingOnScreen &t) {
             accounts::TFrmAccounts *window = t.accountWindow();
             return t.throughEditor(
                 [&] { qmktest::named<QAction>(window, "NewLetter1")->trigger(); }, 100,
                 [](QDialog *d) {
                     // answer() is offered every dialog on the way, so only the letter selection
                     // dialog is filled in: a blank letter, with the description that stored()
                     // later looks up.
                     if (d->objectName() != QLatin1String("FrmSelectLetter"))
                         return;
                     qmktest::named<QCheckBox>(d, "CkBxBlank")->setChecked(true);
                     qmktest::named<QLineEdit>(d, "EdLetterDesc")->setText(QStringLiteral("Typed on screen"));
                     // OK is clicked from a queued call, so the click happens only after this
                     // handler has returned.
                     QMetaObject::invokeMethod(
                         d, [d] { qmktest::named<QPushButton>(d, "BtnOK")->click(); }, Qt::QueuedConnection);
                 });
         },
         [&](TypingOnScreen &t) { return letterRow(t, "Typed on screen"); }},
        {"account edit letter at 150%", 150,
         [](TypingOnScreen &t) {
             accounts::TFrmAccounts *window = t.accountWindow();
             // The 150% zoom scales the click offset to 45 pixels and the word step to 12.
             return t.throughEditor([&] { qmktest::named<QAction>(window, "EditLetter1")->trigger(); }, 150);
         },
         [&](TypingOnScreen &t) { return letterRow(t, "First appeal"); }},
        {"master letter new", 100,
         [](TypingOnScreen &t) {
             letters::TFrmMasterLetter *window = t.masterLetters();
             return t.throughEditor(
                 [&] { qmktest::named<QPushButton>(window, "BtnNewLetter")->click(); }, 100,
                 [](QDialog *d) {
                     if (d->objectName() != QLatin1String("FrmNewCat"))
                         return;
                     qmktest::named<QLineEdit>(d, "EdName")->setText(QStringLiteral("Typed Letter"));
                     QMetaObject::invokeMethod(
                         d, [d] { qmktest::named<QPushButton>(d, "Button1")->click(); }, Qt::QueuedConnection);
                 });
         },
         [&](TypingOnScreen &t) { return masterRow(t, "Typed Letter"); }},
        {"master letter edit at 75%", 75,
         [](TypingOnScreen &t) {
             letters::TFrmMasterLetter *window = t.masterLetters();
             auto *list = qmktest::named<QListWidget>(window, "LBLetters");
             list->setCurrentRow(list->count() - 1); // the letter made by the case before
             // The row is set in code, so the list's click handler is called by hand to let the
             // window act on the new row.
             window->LBLettersClick();
             return t.throughEditor([&] { qmktest::named<QPushButton>(window, "BtnEditLetter")->click(); }, 75);
         },
         [&](TypingOnScreen &t) { return masterRow(t, "Typed Letter"); }},
        {"default header detail", 100,
         [](TypingOnScreen &t) {
             QString shown;
             const qmktest::ScopedModalWatch watch =
                 qmktest::whenModalNamed<QDialog>(QStringLiteral("FrmOptions"), [&](QDialog *options) {
                     shown =
                         t.throughEditor([&] { qmktest::named<QPushButton>(options, "BtnHeader")->click(); }, 100);
                     // OK on the options dialog is pressed only after throughEditor has typed into
                     // the header and closed the editor.
                     qmktest::named<QPushButton>(options, "BtnOK")->click();
                 });
             t.form->SystemConfiguration1Click();
             return shown;
         },
         [](TypingOnScreen &t) {
             // An empty field name and key give the HEADER memo of the configuration table's last
             // record.
             return storedLetter(t.folder + QStringLiteral("Config.dbf"), QStringLiteral("HEADER"), {}, {});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs on the data the cases before it left, with the child windows closed in
        // between.
        const QString shown = c.run(*this);
        EXPECT_TRUE(shown.contains(QStringLiteral("QQQQWWW pasted"))) << shown.toStdString();
        // The stored RTF, loaded and turned into plain text, has to equal the page's whole plain
        // text and not only the typed line.
        EXPECT_EQ(c.stored(*this), shown) << "what is stored is not what the page showed";
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
        closeChildWindows();
    }
}

// Enter on a real keyboard makes a new paragraph in the format of the one it splits: after a
// centred, an indented and a 20 pt paragraph, Enter, Enter and "BBB" show a blank line and BBB in
// the same format, and the library stores both.
TEST_F(TypingOnScreen, EnterKeepsTheParagraphFormatAcrossABlankLine)
{
    // clang-format off
    const struct { const char *name; const char *format; Qt::Alignment align; double indent; double size; } cases[] = {
        {"Centred line", "\\qc\\fs22", Qt::AlignHCenter, 0, 11},
        {"Indented line", "\\li720\\fs22", Qt::AlignLeft, 48, 11},
        {"Twenty point line", "\\fs40", Qt::AlignLeft, 0, 20},
    };
    // clang-format on
    dbf::Table library;
    // The letters are appended to the library table, and the same Table object is handed to the
    // editor gateway below.
    library.open(folder + QStringLiteral("MasterLetters.dbf"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        library.append();
        library.setText(QStringLiteral("LETTERNAME"), QString::fromLatin1(c.name));
        // The format codes sit between \pard and the font. \fs counts half-points, so \fs22 is 11
        // pt; \li720 is 720 twips (half an inch), which the test expects as a left margin of 48.
        library.setMemoBytes(QStringLiteral("LETTER"),
                             QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard%1\\f0 AAA\\par}")
                                 .arg(QString::fromLatin1(c.format))
                                 .toLatin1());
        library.post();
        library.flush();

        bool reached = false;
        // Fires when the dialog named FrmEditor comes up modally from EditorGateway::open below.
        const qmktest::ScopedModalWatch watch = qmktest::whenModalNamed<
            QDialog>(QStringLiteral("FrmEditor"), [&](QDialog *dialog) {
            auto *editor = qobject_cast<letters::TFrmEditor *>(dialog);
            ASSERT_NE(editor, nullptr);
            reached = true;
            QTest::qWait(300);
            auto *text = editor->textEdit();
            auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
            QTextDocument *doc = editor->document();
            QTextCursor end(doc);
            // The end of the first block: its length less the separator, 3 for AAA.
            end.setPosition(doc->firstBlock().length() - 1);
            // Two pixels right of the caret's centre, so the click falls past the last A and puts
            // the caret at the line's end.
            clickAt(view->rectOnScreen(text->cursorRect(end)).center() + QPoint(2, 0));
            ASSERT_EQ(text->textCursor().position(), end.position());
            // Two Returns in one call: the first splits off an empty paragraph, and the second
            // starts the one that BBB goes into.
            xdo({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("Return")});
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("BBB")});
            QTest::qWait(100);
            // Three blocks: AAA, the blank line and BBB.
            ASSERT_EQ(doc->blockCount(), 3);
            // On the screen: the blank line stands between AAA and BBB, and BBB is where AAA is.
            const QRect aaa =
                view->rectOnScreen(doc->documentLayout()->blockBoundingRect(doc->firstBlock()).toRect());
            const QTextBlock blank = doc->firstBlock().next();
            const QRect gap = view->rectOnScreen(doc->documentLayout()->blockBoundingRect(blank).toRect());
            const QRect bbb = view->rectOnScreen(doc->documentLayout()->blockBoundingRect(blank.next()).toRect());
            EXPECT_GT(gap.height(), aaa.height() / 2) << "the blank line takes a line's room";
            // With blocks of equal height h, the blank line's top is h below AAA and BBB's is 2h:
            // 20 and 40 for h = 20.
            EXPECT_EQ(bbb.top() - aaa.top(), 2 * (gap.top() - aaa.top())) << "BBB stands a blank line below AAA";
            // Two pixels are trimmed from the top and the bottom so that the neighbouring lines'
            // edges are not counted.
            EXPECT_EQ(ink(gap.adjusted(0, 2, 0, -2)), 0) << "the blank line is blank";
            // Scans column by column from the left and returns the first x that holds a dark
            // pixel, or -1 if there is none; comparing AAA with BBB checks alignment and indent
            // together.
            auto inkLeft = [](const QRect &band) {
                const QImage image = shot(band);
                for (int x = 0; x < image.width(); ++x)
                    for (int y = 0; y < image.height(); ++y)
                        if (qGray(image.pixel(x, y)) < 110)
                            return x;
                return -1;
            };
            const int aaaLeft = inkLeft(aaa);
            ASSERT_GE(aaaLeft, 0);
            // Three pixels of slack allow for the different shapes of A and B.
            EXPECT_NEAR(inkLeft(bbb), aaaLeft, 3) << "BBB keeps AAA's alignment and indent";
            EXPECT_NEAR(bbb.height(), aaa.height(), 1) << "BBB keeps AAA's size";
            xdo({QStringLiteral("key"), QStringLiteral("ctrl+s")});
            QTest::qWait(100);
        });
        qmk::EditorGateway::open([&] {
            qmk::EditorRequest request;
            request.mode = qmk::EditorMode::MasterLetter;
            request.table = &library;
            request.caption = QStringLiteral("Master Appeal Letter: ") + QString::fromLatin1(c.name);
            request.parent = form.get();
            return request;
        }());
        ASSERT_TRUE(reached);

        // A separate Table opened on the file reads back what the editor saved.
        dbf::Table stored;
        stored.open(folder + QStringLiteral("MasterLetters.dbf"));
        QByteArray rtf;
        for (stored.first(); !stored.eof(); stored.next())
            if (stored.text(QStringLiteral("LETTERNAME")).trimmed() == QLatin1String(c.name))
                rtf = stored.memoBytes(QStringLiteral("LETTER"));
        QTextDocument doc;
        richtext::Memo::load(rtf, &doc);
        ASSERT_EQ(doc.blockCount(), 3) << rtf.toStdString();
        for (int i = 0; i < 3; ++i) {
            const QTextBlock b = doc.findBlockByNumber(i);
            EXPECT_EQ(b.text(), QStringList({"AAA", "", "BBB"}).at(i));
            // Only the horizontal bits of the alignment are compared.
            EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, c.align) << i;
            EXPECT_DOUBLE_EQ(b.blockFormat().leftMargin(), c.indent) << i;
            // An empty block has no fragment to ask, so its own character format holds the size;
            // otherwise the first fragment's format is used.
            const QTextCharFormat chars = b.text().isEmpty() ? b.charFormat() : b.begin().fragment().charFormat();
            // The point size expected for each case: 11 for \fs22 and 20 for \fs40.
            EXPECT_DOUBLE_EQ(chars.fontPointSize(), c.size) << i;
        }
    }
}

// In a blank new account letter, Tab, "start", Tab, "second" puts "second" at the second tab
// stop, an inch from the margin, on the screen and in the stored letter (tabs every half inch).
TEST_F(TypingOnScreen, TabsInANewLetterStandHalfAnInchApart)
{
    accounts::TFrmAccounts *window = accountWindow();
    ASSERT_NE(window, nullptr);
    bool typed = false;
    // Each active dialog reaches the handler. The letter selection dialog is filled in as a blank
    // letter named "Tabs", other dialogs that are not the editor get true, and the editor is typed
    // into and saved.
    const qmktest::ScopedModalWatch watch = qmktest::whileModals(
        [](QWidget *w) { return qobject_cast<QDialog *>(w) && w->isActiveWindow(); },
        [&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (dialog->objectName() == QLatin1String("FrmSelectLetter")) {
                qmktest::named<QCheckBox>(dialog, "CkBxBlank")->setChecked(true);
                qmktest::named<QLineEdit>(dialog, "EdLetterDesc")->setText(QStringLiteral("Tabs"));
                QMetaObject::invokeMethod(
                    dialog, [dialog] { qmktest::named<QPushButton>(dialog, "BtnOK")->click(); },
                    Qt::QueuedConnection);
                return true;
            }
            auto *editor = qobject_cast<letters::TFrmEditor *>(dialog);
            if (!editor)
                return true;
            QTest::qWait(300);
            auto *text = editor->textEdit();
            auto *view = qmktest::named<letters::EditorPageView>(editor, "PageView");
            // A new QTextCursor on the document sits at position 0, so this clicks at the start of
            // the empty letter.
            clickAt(view->rectOnScreen(text->cursorRect(QTextCursor(editor->document()))).center());
            xdo({QStringLiteral("key"), QStringLiteral("Tab")});
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("start")});
            xdo({QStringLiteral("key"), QStringLiteral("Tab")});
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"),
                 QStringLiteral("second")});
            QTest::qWait(100);
            QTextCursor second(editor->document());
            // The plain-text offset of "second", used as a document position.
            second.setPosition(editor->document()->toPlainText().indexOf(QStringLiteral("second")));
            const int x =
                text->cursorRect(second).left() - text->cursorRect(QTextCursor(editor->document())).left();
            // 96 pixels is the second stop when stops are 48 pixels apart (the same 48 as a
            // 720-twip indent), within 2 pixels.
            EXPECT_NEAR(x, 96, 2) << "second stands at the second tab stop, an inch in";
            const QRect at = view->rectOnScreen(text->cursorRect(second));
            // A strip 40 pixels wide, starting where "second" begins, has to hold dark pixels.
            EXPECT_GT(ink(QRect(at.left(), at.top(), 40, at.height())), 0) << "second shows there";
            xdo({QStringLiteral("key"), QStringLiteral("ctrl+s")});
            QTest::qWait(100);
            typed = true;
            return false;
        });
    qmktest::named<QAction>(window, "NewLetter1")->trigger();
    EXPECT_TRUE(typed);
    dbf::Table lettersTable;
    lettersTable.open(folder + QStringLiteral("Working_Letters.dbf"));
    QByteArray rtf;
    for (lettersTable.first(); !lettersTable.eof(); lettersTable.next())
        if (lettersTable.text(QStringLiteral("DESC")).trimmed() == QLatin1String("Tabs"))
            rtf = lettersTable.memoBytes(QStringLiteral("LETTER"));
    // \deftab720 sets default tab stops every 720 twips in the stored RTF.
    EXPECT_TRUE(rtf.contains("\\deftab720")) << rtf.toStdString();
    // The stored text is exactly tab, "start", tab, "second", with nothing before or after.
    EXPECT_EQ(plainText(rtf), QStringLiteral("\tstart\tsecond"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
}

// Clicks at the end of a text field and types: each key shows in the field at once, and the field
// holds what was typed.
void typeIntoField(QWidget *field, const QString &keys)
{
    // Gives the field's window time to be shown and placed before its position is read.
    QTest::qWait(200);
    const QRect rect(field->mapToGlobal(QPoint(0, 0)), field->size());
    // Six pixels in from the right edge and at most 12 pixels down from the top, so in a tall
    // field the click stays on the first line.
    clickAt(QPoint(rect.right() - 6, rect.top() + qMin(rect.height() / 2, 12)));
    EXPECT_TRUE(field->hasFocus()) << field->objectName().toStdString();
    // In a plain text edit the click can land inside the text, so Ctrl+End moves the caret to the
    // very end before typing.
    if (qobject_cast<QPlainTextEdit *>(field))
        xdo({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    // The field shrunk by 2 pixels on every side, so its frame stays out of the ink count.
    typeWatching(keys, rect.adjusted(2, 2, -2, -2));
}

// Empty for any widget that is neither a QLineEdit nor a QPlainTextEdit.
QString fieldText(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->toPlainText();
    return {};
}

TEST_F(TypingOnScreen, TheOtherPlacesAUserTypesShowEachKeyAndStoreIt)
{
    struct Case
    {
        const char *name;
        // Opens the place, calls type() on its field, and stores what was typed as the user would.
        std::function<void(TypingOnScreen &, const std::function<void(QWidget *)> &type)> run;
        std::function<QString(TypingOnScreen &)> stored;
        const char *expected;
    };
    // Returns the trimmed field of the table's last record, or empty text when the table has no
    // records.
    const auto column = [](TypingOnScreen &t, const char *file, const char *field) {
        dbf::Table table;
        table.open(t.folder + QString::fromLatin1(file));
        QString last;
        for (table.first(); !table.eof(); table.next())
            last = table.text(QString::fromLatin1(field)).trimmed();
        return last;
    };
    const Case cases[] = {
        {"account field",
         [](TypingOnScreen &t, const std::function<void(QWidget *)> &type) {
             accounts::TFrmAccounts *window = t.accountWindow();
             ASSERT_NE(window, nullptr);
             type(qmktest::named<QLineEdit>(window, "EdPATNAME"));
             // Tab moves the focus off the field before the window is closed.
             xdo({QStringLiteral("key"), QStringLiteral("Tab")});
             t.closeChildWindows();
         },
         [&](TypingOnScreen &t) { return column(t, "Working_Accounts.dbf", "PATNAME"); }, "Zed Typist"},
        {"note dialog",
         [](TypingOnScreen &t, const std::function<void(QWidget *)> &type) {
             accounts::TFrmAccounts *window = t.accountWindow();
             ASSERT_NE(window, nullptr);
             const qmktest::ScopedModalWatch watch =
                 qmktest::whenModalNamed<QDialog>(QStringLiteral("FrmNotes"), [&](QDialog *notes) {
                     type(qmktest::named<QLineEdit>(notes, "EdNoteDesc"));
                     qmktest::named<QPushButton>(notes, "BtnOK")->click();
                 });
             qmktest::named<QAction>(window, "NewNote1")->trigger();
             // fired() confirms that the notes dialog came up at all.
             EXPECT_TRUE(watch.fired());
         },
         [&](TypingOnScreen &t) { return column(t, "Working_Notes.dbf", "NOTEDESC"); }, "Zed Typist"},
        {"label info dialog",
         [](TypingOnScreen &t, const std::function<void(QWidget *)> &type) {
             // A label row with INCLUDE set is appended, and the table is moved to its first
             // record before the dialog opens on it.
             dbf::Table queue;
             queue.open(t.folder + QStringLiteral("Labels.dbf"));
             queue.append();
             queue.setBoolean(QStringLiteral("INCLUDE"), true);
             queue.setText(QStringLiteral("NAME"), QStringLiteral("Adams, Ann"));
             queue.post();
             queue.first();
             letters::LabelInfoDialog dialog(queue, t.form.get());
             dialog.show();
             EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
             // Typing goes through the X keyboard, so the non-modal dialog has to be the active
             // window.
             dialog.activateWindow();
             type(qmktest::named<QLineEdit>(dialog, "NAME"));
             // NavPost stores the edited record before the dialog is rejected.
             qmktest::named<QPushButton>(dialog, "NavPost")->click();
             dialog.reject();
         },
         [&](TypingOnScreen &t) { return column(t, "Labels.dbf", "NAME"); }, "Adams, AnnZed Typist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString typed;
        // type() is handed to each case: it types the same words into the field it is given and
        // records what the field holds afterward.
        c.run(*this, [&](QWidget *field) {
            ASSERT_NE(field, nullptr);
            typeIntoField(field, QStringLiteral("Zed Typist"));
            typed = fieldText(field);
        });
        EXPECT_EQ(typed, QString::fromLatin1(c.expected)) << "the field does not hold what was typed";
        EXPECT_EQ(c.stored(*this), QString::fromLatin1(c.expected));
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
    }
}

} // namespace
