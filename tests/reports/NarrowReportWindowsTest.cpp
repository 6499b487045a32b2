#include "reports/TFrmAnalysisReport.h"
#include "reports/TFrmStatusReport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateBox.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "support/InstalledDataFolder.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The report windows tiled side by side get less width than their options take: what a caption or
// a date says must still be read whole (the page scrolls instead), never cut to its middle
// ("All Status") or its end ("2/28/2026").
class NarrowReportWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DateFormat::setShortFormat("MM/dd/yyyy");
        qmk::Clock::setToday(QDate(2026, 12, 15));
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder.path()));
        qmk::appState().setCurrentGroupName("Working");
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAccountGroups, "AccountGroups.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblUsers, "users.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, "DenialTypes.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblCarriers, "Carriers.dbf"));
    }

    void TearDown() override
    {
        qDeleteAll(area.subWindowList());
        qmk::SharedTables::instance().closeAll();
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    // Opened in the main window's work area, then narrowed as tiling narrows it: a child window's
    // frame is given its place whatever its options take.
    template <typename Window> Window &openNarrow()
    {
        area.resize(1000, 700);
        area.show();
        auto *window = new Window;
        QMdiSubWindow *frame = area.addSubWindow(window);
        frame->show();
        frame->setGeometry(0, 0, 260, 320);
        QApplication::processEvents();
        return *window;
    }

    qmktest::TempFolder folder;
    QMdiArea area;
};

TEST_F(NarrowReportWindows, StatusTypeButtonsKeepTheirWholeCaption)
{
    auto &window = openNarrow<reports::TFrmStatusReport>();
    for (const char *name : {"BtnSelect", "BtnClear", "BtnPrint", "BtnPreview", "BtnClose"}) {
        auto *button = qmktest::named<QPushButton>(window, name);
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
            << name << " " << button->text().toStdString() << " is " << button->width() << " wide";
    }
}

TEST_F(NarrowReportWindows, AnalysisDateBoxesKeepRoomForAWholeDate)
{
    auto &window = openNarrow<reports::TFrmAnalysisReport>();
    for (const char *name : {"DtFollowup1", "DtFollowup2", "DtNote1", "DtNote2", "DtTreat1", "DtTreat2"}) {
        auto *box = qmktest::named<qmk::DateBox>(window, name);
        box->setDate(QDate(2026, 12, 28));
        ASSERT_EQ(box->text(), "12/28/2026") << name;
        // The text, its inner margins and the frame on both sides.
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text()) + 8)
            << name << " is " << box->width() << " wide";
    }
}

} // namespace
