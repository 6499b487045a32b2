/*
 * Runs the main form's Help and View actions by name and checks what each hands on through
 * ScriptedDialogs: a document path, a web link or a message. SetUp resets the app state, points
 * the data folder at an empty temporary folder and clears QMK_HELP_DIR. The documents are then
 * found from the executable's location unless a test sets that variable, and TearDown clears it
 * again. writeDataFile lets a test put an office's shortcut file in the data folder ahead of the
 * built-in link.
 */
#include "app/TFrmWelcome.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using ui::DialogCall;

// The Help and View commands that open delivered documents, run from the build folder: they find
// the help pages, the manual and the shortcuts from the program's own executable.
class HelpCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::appState().reset();
        qmk::appState().setDataFolder(data.path());
        qunsetenv("QMK_HELP_DIR");
    }
    void TearDown() override
    {
        qunsetenv("QMK_HELP_DIR");
        qmk::appState().reset();
    }
    void writeDataFile(const QString &name, const QByteArray &content)
    {
        QFile f(data.path() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Runs the action as a menu click would, looking it up by its object name.
    void trigger(const char *action) { form.action(QString::fromLatin1(action))->trigger(); }

    qmktest::TempFolder data;
    ui::ScriptedDialogs dialogs;
    // Members are built in declaration order and destroyed in reverse, so the form exists only
    // after the folder and the dialog recorder and is destroyed before them.
    app::TMainForm form;
};

// Each command with what reaches the desktop: a document path ending so, or a web link.
struct DeliveredCase
{
    const char *action;
    DialogCall::Kind kind;
    const char *target; // end of the document's path, or the whole link
};

TEST_F(HelpCommands, DeliveredDocumentsAndShortcutsOpen)
{
    // Documents are matched by the end of their path, since the start depends on where the build
    // folder lies; links are matched whole.
    const DeliveredCase cases[] = {
        {"QuickStartTutorial1", DialogCall::Kind::Document, "/share/quillmark/QMKManual.pdf"},
        {"TBTutorial", DialogCall::Kind::Document, "/share/quillmark/QMKManual.pdf"},
        {"Contents1", DialogCall::Kind::Document, "/share/quillmark/help/index.html"},
        {"Services1", DialogCall::Kind::Document, "/share/quillmark/help/1168.html"},
        {"WebResources1", DialogCall::Kind::Link, "https://www.brackenfold.com/resources/"},
        {"TBResources", DialogCall::Kind::Link, "https://www.brackenfold.com/resources/"},
        {"BrackenfoldWebSite1", DialogCall::Kind::Link, "https://www.brackenfold.com/"},
    };
    for (const DeliveredCase &c : cases) {
        dialogs.clear();
        trigger(c.action);
        EXPECT_TRUE(dialogs.messageTexts().isEmpty())
            << c.action << ": " << qPrintable(dialogs.messageTexts().join("|"));
        const auto calls = dialogs.calls(c.kind);
        ASSERT_EQ(calls.size(), 1u) << c.action;
        if (c.kind == DialogCall::Kind::Link) {
            EXPECT_EQ(calls[0].text, QString::fromLatin1(c.target)) << c.action;
        } else {
            EXPECT_TRUE(calls[0].text.endsWith(QString::fromLatin1(c.target)))
                << c.action << ": " << qPrintable(calls[0].text);
            // The path must name an existing file, not just end correctly.
            EXPECT_TRUE(QFileInfo(calls[0].text).isFile()) << c.action;
        }
    }
}

TEST_F(HelpCommands, WelcomeWindowsTutorialChoiceOpensTheManual)
{
    form.ShowWelcomeScreen();
    auto *welcome = form.findChild<app::TFrmWelcome *>();
    ASSERT_NE(welcome, nullptr);
    // Calls the first option's click handler directly, as a click on its label would.
    welcome->LblOpt1Click();
    const auto docs = dialogs.calls(DialogCall::Kind::Document);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(docs[0].text.endsWith(QStringLiteral("/share/quillmark/QMKManual.pdf")));
}

TEST_F(HelpCommands, TheManualIsAPdfOfSeveralPages)
{
    trigger("QuickStartTutorial1");
    const auto docs = dialogs.calls(DialogCall::Kind::Document);
    ASSERT_EQ(docs.size(), 1u);
    QFile pdf(docs[0].text);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects followed by a newline, a carriage return or a space; the trailing
    // character keeps "/Type /Pages" out of the count.
    EXPECT_GT(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 10);
}

// The office's own shortcut in the data folder comes first, and only a web address is taken from it.
TEST_F(HelpCommands, DataFolderShortcutComesFirstAndOnlyItsWebAddressOpens)
{
    // The first shortcut holds a web address and is opened. The second holds a file link, which is
    // refused with a message naming the shortcut, so only one link is recorded.
    writeDataFile("Resources.URL", "[InternetShortcut]\nURL=https://office.example.com/links\n");
    writeDataFile("website.url", "[InternetShortcut]\nURL=file:///etc/passwd\n");
    trigger("WebResources1");
    trigger("BrackenfoldWebSite1");
    const auto links = dialogs.calls(DialogCall::Kind::Link);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].text, QStringLiteral("https://office.example.com/links"));
    EXPECT_TRUE(dialogs.calls(DialogCall::Kind::Document).empty())
        << "a shortcut never goes to the desktop opener";
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("The shortcut " + data.path() + "website.url"));
}

TEST_F(HelpCommands, HelpThatCannotBeOpenedSaysSo)
{
    qmktest::TempFolder empty;
    // Pointing the help folder at an empty temporary folder leaves the contents page missing, and
    // the message names that folder.
    qputenv("QMK_HELP_DIR", empty.path().toLocal8Bit());
    trigger("Contents1");
    EXPECT_TRUE(dialogs.calls(DialogCall::Kind::Document).empty());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(empty.path()));

    qunsetenv("QMK_HELP_DIR");
    dialogs.clear();
    // Now the page exists but the desktop opener reports failure, so the message gives the page's
    // path.
    dialogs.setLaunchResult(false);
    trigger("TBHelp");
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("Unable to open the help page: "));
    EXPECT_TRUE(dialogs.messageTexts()[0].endsWith("/help/index.html"));

    dialogs.clear();
    // The manual command also ends in one message, which ends with the manual's file name.
    trigger("QuickStartTutorial1");
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].endsWith("QMKManual.pdf"));
}

} // namespace
