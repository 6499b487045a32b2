#include "app/TMainForm.h"

#include "support/TestSupport.h"

#include <QMdiArea>
#include <gtest/gtest.h>

TEST(MainForm, OpensAndClosesWithItsMdiArea)
{
    qmktest::TempIni ini;
    app::TMainForm form;
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.findChild<QMdiArea *>("MdiArea"), nullptr);
    EXPECT_TRUE(form.close());
}
