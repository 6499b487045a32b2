#include "core/MdiChildFrame.h"
#include "core/TQMKPlace.h"
#include "platform/ini/IniFile.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TextCase
{
    const char *name;
    const char *stored;
    std::array<int, 10> fields;
};

class PlacementText : public ::testing::TestWithParam<TextCase>
{ };

TEST_P(PlacementText, ReadsFieldsAsStored)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(qmk::WindowPlacement::fromText(QString::fromLatin1(c.stored)).fields(), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementText,
    ::testing::Values(
        TextCase{"TenFields", "0,1,-1,-1,-1,-1,254,130,982,708", {0, 1, -1, -1, -1, -1, 254, 130, 982, 708}},
        // Only the first 40 characters count: the last field is cut short.
        TextCase{"OnlyFortyCharactersCount",
                 "2,3,-32000,-32000,-1,-1,254,130,982,7089999",
                 {2, 3, -32000, -32000, -1, -1, 254, 130, 982, 7089}},
        // Blanks before a number are skipped; reading stops at the first non-digit.
        TextCase{"BlanksSkippedReadingStopsAtANonDigit",
                 " 0, 1,-1,-1,-1,-1, 10x,20,30,40",
                 {0, 1, -1, -1, -1, -1, 10, 20, 30, 40}},
        // A missing "," leaves that field empty and the position where it was,
        // so what is left lands in the tenth field.
        TextCase{"MissingCommasLeaveFieldsEmpty", "0,1,5", {0, 1, 0, 0, 0, 0, 0, 0, 0, 5}},
        TextCase{"Empty", "", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    qmktest::NamedCases());

TEST(PlacementText, WritesTenFieldsCutToForty)
{
    qmk::WindowPlacement p;
    p.normal = QRect(QPoint(254, 130), QSize(728, 578));
    EXPECT_EQ(p.toText(), QStringLiteral("0,1,-1,-1,-1,-1,254,130,982,708"));
    p.flags = 2;
    p.minPosition = QPoint(-32000, -32000);
    p.maxPosition = QPoint(-32000, -32000);
    p.showCmd = qmk::WindowPlacement::ShowMaximized;
    const QString text = p.toText();
    EXPECT_EQ(text, QStringLiteral("2,3,-32000,-32000,-32000,-32000,254,130,"));
}

TEST(PlacementUse, RejectsEmptyOrOffScreenRectangles)
{
    QWidget w;
    qmk::WindowPlacement p;
    p.normal = QRect(100, 100, 400, 300);
    EXPECT_TRUE(qmk::TQMKPlace::isUsable(p, &w));
    p.normal = QRect(100, 100, 400, 0);
    EXPECT_FALSE(qmk::TQMKPlace::isUsable(p, &w)) << "no height";
    p.normal = QRect(QPoint(500, 100), QPoint(400, 300));
    EXPECT_FALSE(qmk::TQMKPlace::isUsable(p, &w)) << "right not greater than left";
    p.normal = QRect(100000, 100000, 400, 300);
    EXPECT_FALSE(qmk::TQMKPlace::isUsable(p, &w)) << "off every screen";
}

TEST(PlacementUse, RoundTripThroughTheIniFile)
{
    qmktest::TempIni ini;
    {
        QMainWindow w;
        w.setObjectName(QStringLiteral("Users"));
        w.setGeometry(120, 90, 500, 300);
        qmk::TQMKPlace place(&w);
        place.setIniFileName(ini.path());
        EXPECT_FALSE(place.RestorePlacement()) << "nothing stored yet";
        place.SavePlacement();
    }
    EXPECT_EQ(ini::IniFile(ini.path()).readString("screens", "USERS"),
              QStringLiteral("0,1,-1,-1,-1,-1,120,90,620,390"));
    QMainWindow again;
    again.setObjectName(QStringLiteral("Users"));
    again.setGeometry(0, 0, 200, 200);
    qmk::TQMKPlace place(&again);
    place.setIniFileName(ini.path());
    EXPECT_TRUE(place.RestorePlacement());
    EXPECT_EQ(again.geometry(), QRect(120, 90, 500, 300));
}

TEST(PlacementUse, MalformedEntryIsNotApplied)
{
    qmktest::TempIni ini;
    ini::IniFile(ini.path()).writeString("Screens", "MainForm", "0,1,-1,-1,-1,-1,500,100,400,300");
    QMainWindow w;
    w.setObjectName(QStringLiteral("MainForm"));
    w.setGeometry(10, 20, 300, 200);
    qmk::TQMKPlace place(&w);
    place.setIniFileName(ini.path());
    EXPECT_FALSE(place.RestorePlacement());
    EXPECT_EQ(w.geometry(), QRect(10, 20, 300, 200));
}

} // namespace

namespace {

// A work area with a child window in its frame, as the main window holds them.
struct Area
{
    Area()
    {
        mdi.resize(800, 600);
        mdi.show();
    }
    QMdiSubWindow *open(const QString &name, QSize minimum = QSize(200, 150), Qt::WindowFlags flags = {})
    {
        auto *child = new QWidget;
        child->setObjectName(name);
        child->setMinimumSize(minimum);
        auto *frame = new qmk::MdiChildFrame(child, flags);
        mdi.addSubWindow(frame);
        frame->show();
        return frame;
    }
    QRect area() const { return mdi.viewport()->rect(); }
    QMdiArea mdi;
};

TEST(PlacementInsideTheArea, ASavedPlacementOutsideTodaysAreaComesBackInside)
{
    const struct
    {
        const char *name;
        const char *stored;
        Qt::WindowFlags flags;
        bool maximised;
    } cases[] = {
        {"saved on a wider screen", "0,1,-1,-1,-1,-1,1400,900,2120,1400", {}, false},
        {"wider than the area", "0,1,-1,-1,-1,-1,40,30,1280,400", {}, false},
        {"left of the area", "0,1,-1,-1,-1,-1,-600,-90,-100,300", {}, false},
        {"maximised", "0,3,-1,-1,-1,-1,100,100,500,400", {}, true},
        // Without a maximise button the user could not restore it again.
        {"maximised without a maximise button", "0,3,-1,-1,-1,-1,100,100,500,400",
         Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
             | Qt::WindowCloseButtonHint,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qmktest::TempIni ini;
        ini::IniFile(ini.path()).writeString("Screens", "Queue", c.stored);
        Area a;
        QMdiSubWindow *frame = a.open(QStringLiteral("Queue"), QSize(200, 150), c.flags);
        qmk::TQMKPlace place(frame->widget());
        place.setIniFileName(ini.path());
        EXPECT_TRUE(place.RestorePlacement());
        QTest::qWait(20);
        EXPECT_EQ(frame->isMaximized(), c.maximised);
        if (!c.maximised) {
            EXPECT_TRUE(a.area().contains(frame->geometry()))
                << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->width() << "x"
                << frame->height();
        }
    }
}

TEST(PlacementInsideTheArea, ANewWindowOpensWhollyInsideAndTileFitsTheArea)
{
    Area a;
    // A window wider than the area shrinks to it; one that fits stays its size.
    auto *wide = new QWidget;
    wide->setObjectName(QStringLiteral("FrmAnalysisReport"));
    wide->resize(1240, 500);
    auto *frame = new qmk::MdiChildFrame(wide);
    a.mdi.addSubWindow(frame);
    frame->move(300, 200);
    frame->show();
    QTest::qWait(20);
    EXPECT_TRUE(a.area().contains(frame->geometry()));

    for (int i = 0; i < 12; ++i)
        a.open(QStringLiteral("Frm%1").arg(i), QSize(300, 250));
    qmk::MdiChildFrame::tile(&a.mdi);
    QTest::qWait(20);
    ASSERT_EQ(a.mdi.subWindowList().size(), 13);
    for (QMdiSubWindow *sub : a.mdi.subWindowList())
        EXPECT_TRUE(a.area().contains(sub->geometry())) << sub->widget()->objectName().toStdString();
    // Cells do not overlap.
    const auto subs = a.mdi.subWindowList();
    for (int i = 0; i < subs.size(); ++i)
        for (int j = i + 1; j < subs.size(); ++j)
            EXPECT_FALSE(subs[i]->geometry().intersects(subs[j]->geometry()));
}

} // namespace

namespace {

// A child window restored while the main window is still smaller than when the child was left
// (a window manager maximises the main window only moments later) is fitted in for the moment,
// takes its own place once the area has grown, and keeps that place stored in between; one the
// user moves meanwhile stays where the user put it.
TEST(PlacementInsideTheArea, AChildFittedIntoASmallMainWindowTakesItsPlaceOnceTheWindowGrows)
{
    const char *stored = "0,1,-1,-1,-1,-1,717,0,1434,452";
    const QRect wanted(QPoint(717, 0), QPoint(1433, 451));
    for (const bool userMoves : {false, true}) {
        SCOPED_TRACE(userMoves ? "moved by the user meanwhile" : "left alone");
        qmktest::TempIni ini;
        ini::IniFile(ini.path()).writeString("Screens", "Queue", stored);
        Area a;
        a.mdi.resize(1000, 700);
        QMdiSubWindow *frame = a.open(QStringLiteral("Queue"));
        qmk::TQMKPlace place(frame->widget());
        place.setIniFileName(ini.path());
        ASSERT_TRUE(place.RestorePlacement());
        EXPECT_TRUE(a.area().contains(frame->geometry()));
        // Exit before the main window grew: the child's own place is what is kept.
        place.SavePlacement();
        EXPECT_EQ(ini::IniFile(ini.path()).readString("Screens", "Queue", ""), QString::fromLatin1(stored));
        if (userMoves)
            frame->move(10, 10);
        const QRect before = frame->geometry();
        a.mdi.resize(1600, 1000);
        QTest::qWait(20);
        EXPECT_EQ(frame->geometry(), userMoves ? before : wanted);
        place.SavePlacement();
        const QString saved = ini::IniFile(ini.path()).readString("Screens", "Queue", "");
        EXPECT_EQ(qmk::WindowPlacement::fromText(saved).normal, userMoves ? before : wanted);
    }
}

} // namespace
