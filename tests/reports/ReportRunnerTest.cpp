#include "reports/TFrmReport.h"
#include "reports/TPreviewForm.h"

#include "core/AppState.h"
#include "support/WindowChild.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using qmktest::child;

// Runs the runner modally; true when a viewer came up (it is closed at once).
bool runModal(reports::TFrmReport &runner)
{
    // The watch ends with the run: a viewer that never came must not close a later test's.
    const qmktest::ScopedModalWatch viewer =
        qmktest::whenModal<reports::TPreviewForm>([](reports::TPreviewForm *v) { v->close(); });
    runner.exec();
    return viewer.fired();
}

TEST(ReportRunnerTest, AFailedReportFileIsShownAfterTheRunnerClosed)
{
    qmktest::TempFolder folder;
    qmk::appState().reset();
    qmk::appState().setDataFolder(folder.path());
    ui::ScriptedDialogs dialogs;
    reportkit::ReportCanvas engine;
    engine.setFileName(folder.file("no such folder/000RP.RPT"));
    reports::TFrmReport runner;
    EXPECT_EQ(runner.windowTitle(), "Printing Report");
    EXPECT_EQ(child<QPushButton>(runner, "BtnAbort")->text(), "&Cancel");
    EXPECT_EQ(child<QLabel>(runner, "Label1")->text(), "Printing Report");
    runner.RptEngine = &engine;
    runner.RptPreview = true;
    dialogs.setHook([&](const ui::DialogCall &) {
        // The error comes after the clean-up: the window is closed and its button reads "&Ok".
        EXPECT_FALSE(runner.isVisible());
        EXPECT_EQ(child<QPushButton>(runner, "BtnAbort")->text(), "&Ok");
    });
    EXPECT_FALSE(runModal(runner));
    ASSERT_NE(dialogs.lastMessage(), nullptr);
    EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Error);
    EXPECT_TRUE(dialogs.lastMessage()->text.contains("000RP.RPT")) << dialogs.lastMessage()->text.toStdString();
    EXPECT_FALSE(runner.RunCompleted());
    qmk::appState().reset();
}

TEST(ReportRunnerTest, FooterAndSetUpOfEveryReport)
{
    reportkit::ReportCanvas engine;
    reports::TFrmReport runner;
    engine.setOnBeforePrint([&](reportkit::ReportCanvas &e) { runner.BeforePrintStandard(e); });
    engine.setOnPrintFooter([&](reportkit::ReportCanvas &e) { runner.PrintFooterStandard(e); });
    engine.setOnPrint([&](reportkit::ReportCanvas &e) {
        EXPECT_DOUBLE_EQ(e.marginLeft(), 0.45);
        EXPECT_DOUBLE_EQ(e.marginRight(), 0.25);
        EXPECT_DOUBLE_EQ(e.marginTop(), 0.5);
        EXPECT_DOUBLE_EQ(e.marginBottom(), 0.5);
        EXPECT_EQ(e.statusFormat(), "Printing\rDocument\ron the\r%d\ron %t\rpage %p");
        e.newPage();
    });
    // The footer sits 0.15 in above the bottom waste; a larger bottom margin comes back as it was.
    for (double waste : {0.25, 0.6}) {
        engine.setBottomWaste(waste);
        ASSERT_TRUE(engine.execute());
        EXPECT_DOUBLE_EQ(engine.marginBottom(), waste + 0.15 < 0.5 ? 0.5 : waste + 0.15);
        const auto &rec = engine.recording();
        ASSERT_EQ(rec.pageCount(), 2);
        for (const auto &page : rec.pages) {
            ASSERT_EQ(page.texts.size(), 2u);
            const double baseLine = page.texts[0].y;
            EXPECT_LT(baseLine, 11 - waste - 0.15 + 1e-9);
            EXPECT_GT(baseLine, 11 - waste - 0.15 - 0.2);
        }
    }
}

} // namespace
