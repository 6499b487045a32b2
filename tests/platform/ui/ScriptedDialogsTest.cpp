/*
 * Specifies ui::ScriptedDialogs. While one exists, ui::dialogs() returns it and it records each
 * call as a DialogCall. It answers from queues the test fills with chained push methods: message
 * answers, one queue shared by file and folder pickers, text inputs, and a print queue shared by
 * print and report setup. A call with nothing queued gets the answer that changes nothing and is
 * listed by unscripted(). Program, document and link launches are recorded, not run, and return a
 * settable result.
 */
#include "platform/ui/Ui.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

using ui::Answer;
using ui::BoxKind;
using ui::Buttons;
using ui::DialogCall;
using ui::ScriptedDialogs;

TEST(ScriptedDialogs, InstallsItselfForItsLifetimeAndNests)
{
    ScriptedDialogs outer;
    // Construction installs the instance; destruction reinstalls the one it replaced, as the
    // checks after the inner scope show.
    EXPECT_EQ(&ui::dialogs(), &outer);
    {
        ScriptedDialogs inner;
        EXPECT_EQ(&ui::dialogs(), &inner);
        ui::dialogs().information("inner");
    }
    EXPECT_EQ(&ui::dialogs(), &outer);
    // The inner box was recorded by the inner instance only.
    EXPECT_TRUE(outer.calls().empty());
}

TEST(ScriptedDialogs, RecordsBoxesAndAnswersFromTheScriptInOrder)
{
    ScriptedDialogs sd;
    // Answers are taken first in, first out: Yes for the first box, Cancel for the second.
    sd.pushAnswer(Answer::Yes).pushAnswer(Answer::Cancel);
    EXPECT_EQ(ui::dialogs().confirm("Delete this account?"), Answer::Yes);
    // The third argument sets the title; without it, a Confirmation box is titled "Confirm" and a
    // Warning box "Warning".
    EXPECT_EQ(ui::dialogs().confirm("Save changes?", Buttons::YesNoCancel, "Letters"), Answer::Cancel);
    ui::dialogs().warning("This carrier already exists.");

    ASSERT_EQ(sd.calls().size(), 3u);
    const DialogCall &second = sd.calls()[1];
    EXPECT_EQ(second.box, BoxKind::Confirmation);
    EXPECT_EQ(second.buttons, Buttons::YesNoCancel);
    EXPECT_EQ(second.title, "Letters");
    // The answer is recorded as text, not as the enum.
    EXPECT_EQ(second.answer, "Cancel");
    EXPECT_EQ(sd.calls()[0].title, "Confirm");
    EXPECT_EQ(sd.lastMessage()->box, BoxKind::Warning);
    EXPECT_EQ(sd.lastMessage()->title, "Warning");
    EXPECT_EQ(sd.messageTexts(),
              (QStringList{"Delete this account?", "Save changes?", "This carrier already exists."}));
    // True because both queued answers were taken.
    EXPECT_TRUE(sd.scriptUsedUp());
}

// Boxes the test did not expect must not let a destructive step go ahead.
TEST(ScriptedDialogs, UnscriptedBoxesGetTheAnswerThatChangesNothing)
{
    // Each unscripted answer declines: Ok when it is the only button, otherwise Cancel, or No
    // where there is no Cancel.
    const struct
    {
        Buttons buttons;
        Answer expected;
    } cases[] = {
        {Buttons::Ok, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel},
        {Buttons::YesNo, Answer::No},
        {Buttons::YesNoCancel, Answer::Cancel},
    };
    ScriptedDialogs sd;
    for (const auto &c : cases)
        EXPECT_EQ(ui::dialogs().message(BoxKind::Confirmation, "Go on?", c.buttons), c.expected);
    ASSERT_EQ(sd.unscripted().size(), 4u);
    // scripted is false on calls answered by default.
    EXPECT_FALSE(sd.unscripted()[0].scripted);
}

TEST(ScriptedDialogs, PickersAndInputsTakeTheirOwnQueues)
{
    ScriptedDialogs sd;
    // An empty file name queues a cancelled pick; pushInputCancel queues a cancelled input, read
    // back as std::nullopt.
    sd.pushFileName("/tmp/in.txt").pushFileName("").pushInput("secret").pushInputCancel();
    sd.pushAnswer(Answer::Ok);

    EXPECT_EQ(ui::dialogs().openFileName("Open", "/data", "Text files (*.txt)"), "/tmp/in.txt");
    EXPECT_EQ(ui::dialogs().message(BoxKind::Information, "Done"), Answer::Ok);
    // The empty name queued second goes to the save picker, since open and save share one queue,
    // and is recorded with the answer "cancel".
    EXPECT_EQ(ui::dialogs().saveFileName("Save", "/data/x.txt", ""), "");
    EXPECT_EQ(ui::dialogs().inputText("Sign in", "Password", "", true), std::optional<QString>("secret"));
    EXPECT_EQ(ui::dialogs().inputText("Sign in", "Password", "", true), std::nullopt);
    // The folder picker draws from the same queue, now empty, so it is the one unscripted call.
    EXPECT_EQ(ui::dialogs().folderName("Backup to", "/data"), "") << "nothing left: cancelled";

    const auto opens = sd.calls(DialogCall::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    // For a picker, text holds the start folder and arguments the filter.
    EXPECT_EQ(opens[0].text, "/data");
    EXPECT_EQ(opens[0].arguments, QStringList{"Text files (*.txt)"});
    EXPECT_EQ(sd.calls(DialogCall::Kind::SaveFile)[0].answer, "cancel");
    ASSERT_EQ(sd.unscripted().size(), 1u);
    EXPECT_EQ(sd.unscripted()[0].kind, DialogCall::Kind::Folder);
}

TEST(ScriptedDialogs, LaunchesAreRecordedNotRun)
{
    ScriptedDialogs sd;
    // Arguments holding shell characters are only recorded, never run.
    const QStringList args{"--attach", "/tmp/Report.pdf; rm -rf ~", "office@example.com"};
    EXPECT_TRUE(ui::dialogs().startProcess("xdg-email", args));
    EXPECT_TRUE(ui::dialogs().openDocument("/data/QMKManual.pdf"));
    // Changes what later launches return; the earlier calls stay recorded.
    sd.setLaunchResult(false);
    EXPECT_FALSE(ui::dialogs().openDocument("/data/missing.pdf"));

    const auto procs = sd.calls(DialogCall::Kind::Process);
    ASSERT_EQ(procs.size(), 1u);
    EXPECT_EQ(procs[0].text, "xdg-email");
    EXPECT_EQ(procs[0].arguments, args);
    // Both document openings are recorded, the failed one included.
    EXPECT_EQ(sd.calls(DialogCall::Kind::Document).size(), 2u);
}

TEST(ScriptedDialogs, HookSeesEachCallBeforeItIsAnswered)
{
    ScriptedDialogs sd;
    QStringList seen;
    sd.setHook([&](const DialogCall &c) {
        seen << c.text;
        // The hook runs before the call is appended: calls() holds 0 entries during "one" and 1
        // during "two".
        EXPECT_EQ(sd.calls().size(), size_t(seen.size() - 1));
    });
    ui::dialogs().information("one");
    ui::dialogs().error("two");
    EXPECT_EQ(seen, (QStringList{"one", "two"}));
}

TEST(ScriptedDialogs, PrintDialogCanCancelOrPrintIntoAFile)
{
    qmktest::TempFolder folder;
    ScriptedDialogs sd;
    // pushPrint(false) queues a cancelled dialog; pushPrintToFile queues an accepted one that
    // points the printer at the file.
    sd.pushPrint(false).pushPrintToFile(folder.file("out.pdf"));
    QPrinter printer;
    EXPECT_FALSE(ui::dialogs().printSetup(printer));
    ASSERT_TRUE(ui::dialogs().printSetup(printer, "Print"));
    {
        // The painter ends at the close of this scope, which finishes the PDF whose size is
        // checked below.
        QPainter painter(&printer);
        painter.drawText(100, 100, "Status report");
    }
    EXPECT_GT(QFileInfo(folder.file("out.pdf")).size(), 0);
    // The print queue is now empty, so the dialog is cancelled.
    EXPECT_FALSE(ui::dialogs().printSetup(printer)) << "unscripted print dialogs are cancelled";
}

TEST(ScriptedDialogs, ReportSetupTakesThePrintQueueAndCanAnswerPreview)
{
    qmktest::TempFolder folder;
    ScriptedDialogs sd;
    // A preview queued for a report setup is answered as Preview, and one taken by a plain print
    // dialog cancels it.
    sd.pushPrint(false).pushReportPreview().pushPrintToFile(folder.file("report.pdf")).pushReportPreview();
    QPrinter printer;
    EXPECT_EQ(ui::dialogs().reportSetup(printer, "Report Setup"), ui::ReportDestination::Cancel);
    EXPECT_EQ(ui::dialogs().reportSetup(printer, "Report Setup"), ui::ReportDestination::Preview);
    EXPECT_TRUE(printer.outputFileName().isEmpty()) << "a preview leaves the printer alone";
    EXPECT_EQ(ui::dialogs().reportSetup(printer, "Report Setup"), ui::ReportDestination::Printer);
    EXPECT_EQ(printer.outputFileName(), folder.file("report.pdf"));
    // A plain print dialog offers no preview: that answer cancels it.
    EXPECT_FALSE(ui::dialogs().printSetup(printer, "Print"));
    // The queue is now empty, so this call is unscripted and cancels.
    EXPECT_EQ(ui::dialogs().reportSetup(printer, "Report Setup"), ui::ReportDestination::Cancel);

    QStringList answers;
    for (const DialogCall &c : sd.calls(DialogCall::Kind::Print))
        answers << c.answer;
    // Print calls record their answers in order, the plain print dialog and the unscripted call
    // included: 4 taken from the queue and 1 default.
    EXPECT_EQ(answers, (QStringList{"cancel", "preview", "ok", "cancel", "cancel"}));
    EXPECT_EQ(sd.calls().front().title, "Report Setup");
    ASSERT_EQ(sd.unscripted().size(), 1u);
    EXPECT_TRUE(sd.scriptUsedUp());
}
