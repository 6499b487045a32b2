/*
 * Tests the mail sender and its private temporary folders. MailSender::arguments turns a
 * MailMessage into the xdg-email argument vector, or refuses it by returning an empty list.
 * MailSender::send starts that program and reports failures. Each send test creates a
 * ScriptedDialogs and then reads from it the process launches and message boxes that send
 * produced. PrivateTempFolder gives owner-only folders that are deleted together with their
 * contents, plus a shared session folder that lasts until releaseSession is called.
 */
#include "platform/mail/Mail.h"

#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// One table row: a MailMessage given as recipient, subject, body and attachment list (the order
// the initializers below use), paired with the vector arguments must return for it.
struct ArgumentCase
{
    const char *name;
    mail::MailMessage message;
    QStringList expected; // empty: refused
};

TEST(MailSenderArguments, BuildsAnArgumentVectorOrRefuses)
{
    // Subject and body travel as separate arguments, so ';', '~' and the newline reach the program
    // literally, and a path with a space stays one argument. Three messages are refused: a
    // recipient that begins with '-' and would be read as an option, a relative attachment path,
    // and an empty one.
    const std::vector<ArgumentCase> cases{
        {"attachment only", {{}, {}, {}, {"/tmp/q/Report.pdf"}}, {"--utf8", "--attach", "/tmp/q/Report.pdf"}},
        {"every field",
         {"pat@example.com", "Denial; rm -rf ~", "Line 1\nLine 2", {"/tmp/a b.pdf", "/tmp/c.pdf"}},
         {"--utf8", "--subject", "Denial; rm -rf ~", "--body", "Line 1\nLine 2", "--attach", "/tmp/a b.pdf",
          "--attach", "/tmp/c.pdf", "pat@example.com"}},
        {"recipient trimmed", {"  a@b.org ", {}, {}, {}}, {"--utf8", "a@b.org"}},
        {"recipient read as an option", {"--attach=/etc/passwd", {}, {}, {}}, {}},
        {"relative attachment", {{}, {}, {}, {"Report.pdf"}}, {}},
        {"empty attachment", {{}, {}, {}, {""}}, {}},
    };
    for (const ArgumentCase &c : cases)
        EXPECT_EQ(mail::MailSender::arguments(c.message), c.expected) << c.name;
}

TEST(MailSenderSend, StartsXdgEmailWithoutAShell)
{
    // The dialogs object exists before send runs, since the checks below read the launches and
    // messages back from it.
    ui::ScriptedDialogs dialogs;
    mail::MailMessage message;
    message.Attachments << "/tmp/x/Report.pdf";
    EXPECT_TRUE(mail::MailSender::send(message));
    const auto calls = dialogs.calls(ui::DialogCall::Kind::Process);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "xdg-email");
    // The program name and its arguments are recorded apart, and the arguments must equal the
    // arguments() vector exactly.
    EXPECT_EQ(calls[0].arguments, QStringList({"--utf8", "--attach", "/tmp/x/Report.pdf"}));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST(MailSenderSend, AFailedStartOrRefusedMessageShowsTheError)
{
    for (bool refused : {false, true}) {
        ui::ScriptedDialogs dialogs;
        // Launch failure is scripted for both passes. In the refused pass send never reaches a
        // launch, so the process count is 0 and only the error box shows the refusal was reported.
        dialogs.setLaunchResult(false);
        mail::MailMessage message;
        // '-x' begins with a dash, so arguments() refuses it.
        message.MailTo = refused ? "-x" : "a@b.org";
        EXPECT_FALSE(mail::MailSender::send(message));
        ASSERT_NE(dialogs.lastMessage(), nullptr);
        EXPECT_EQ(dialogs.lastMessage()->text, "Error while trying to send email");
        EXPECT_EQ(dialogs.lastMessage()->title, "Error");
        EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Error);
        EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::Process).size(), refused ? 0u : 1u);
    }
}

TEST(PrivateTempFolderTest, OwnerOnlyAndRemovedWithItsFiles)
{
    QString path;
    {
        // The folder lives only inside this block. After it is destroyed, both the folder and the
        // file written into it must be gone.
        mail::PrivateTempFolder folder;
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_TRUE(path.endsWith('/'));
        QFile f(folder.filePath("Report.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        const auto perms = QFileInfo(path).permissions();
        // Only the owner may list or enter the folder: group and others lose read, and others lose
        // execute.
        EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    }
    EXPECT_FALSE(QDir(path).exists());
}

TEST(PrivateTempFolderTest, SubfoldersAreNewEachTime)
{
    mail::PrivateTempFolder folder;
    const QString a = folder.newSubfolder();
    const QString b = folder.newSubfolder();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(folder.path()));
    EXPECT_TRUE(a.endsWith('/'));
    EXPECT_TRUE(QDir(a).exists() && QDir(b).exists());
    // chopped(1) drops the trailing slash, so the permissions are read from the subfolder path
    // itself.
    EXPECT_FALSE(QFileInfo(a.chopped(1)).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST(PrivateTempFolderTest, SessionFolderLastsUntilReleased)
{
    // session() returns the same folder on each call until releaseSession deletes it; the next
    // call then creates a different one.
    const QString first = mail::PrivateTempFolder::session().path();
    EXPECT_EQ(mail::PrivateTempFolder::session().path(), first);
    EXPECT_TRUE(QDir(first).exists());
    mail::PrivateTempFolder::releaseSession();
    EXPECT_FALSE(QDir(first).exists());
    const QString second = mail::PrivateTempFolder::session().path();
    EXPECT_NE(second, first);
    // Released again so the second session folder does not outlive the test.
    mail::PrivateTempFolder::releaseSession();
}

} // namespace

namespace {

// xdg-email starts, hands over and exits 3 when no mail program is set up: the user is told what
// to do rather than left with nothing happening.
TEST(MailSenderSend, NoMailProgramBehindXdgEmailIsReported)
{
    // Status 0 must show no message. Status 3 must add exactly one warning with noMailProgramText,
    // while send still returns true because the start itself succeeded.
    for (int status : {0, 3}) {
        ui::ScriptedDialogs dialogs;
        dialogs.setHelperExitStatus(status);
        mail::MailMessage message;
        message.Attachments << "/tmp/x/Report.pdf";
        EXPECT_TRUE(mail::MailSender::send(message)) << "it started";
        EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::Process).size(), 1u);
        if (status == 0) {
            EXPECT_TRUE(dialogs.messageTexts().isEmpty());
        } else {
            EXPECT_EQ(dialogs.messageTexts(), QStringList{mail::MailSender::noMailProgramText()});
            EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
        }
    }
}

} // namespace
